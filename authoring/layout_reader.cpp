// SPDX-License-Identifier: GPL-3.0-or-later
// The word processor's layout read line by line: the heading, each
// question's number, text and options, the lines that mark answers, and
// the questions made of them.

#include "authoring/layout_reader.h"

#include <algorithm>

#include "authoring/encoding.h"
#include "authoring/markers.h"
#include "engine/quiz_state.h"

namespace quiz::authoring::layout {
namespace {

// A question's number: the label automatic numbering shows, or one typed,
// or a number alone in the first cell of a table's row.
std::optional<NumberLabel> NumberOf(const documents::AutoLabel* label, const documents::TableRow* row,
                                    std::string_view line, std::string_view trimmed, int number) {
  // A line with an automatic label is judged by that label alone. A lettered line whose text
  // begins with "1." is therefore no question, and the text after a numeric label starts past the
  // label's bytes and the blanks behind them.
  if (label != nullptr) {
    if (label->kind != documents::AutoLabel::Kind::Number) return std::nullopt;
    return NumberLabel{label->value, SkipBlanks(line, label->size)};
  }
  if (const std::optional<NumberLabel> typed = TypedNumber(line)) return typed;
  // The digit limit keeps std::stoi in range, since it would throw on an overflowing number. The
  // text start is set to the line's end, so the question opens with no text and takes it from the
  // lines that follow, such as those of the next cell.
  if (row != nullptr && row->firstLine == number && !trimmed.empty() && trimmed.size() <= kMostNumberDigits &&
      std::ranges::all_of(trimmed, [](char c) { return c >= '0' && c <= '9'; })) {
    return NumberLabel{std::stoi(std::string(trimmed)), line.size()};
  }
  return std::nullopt;
}

// An option's letter: the one automatic lettering shows, with a mark typed
// after it, or one typed.
std::optional<OptionLabel> OptionOf(const documents::AutoLabel* label, std::string_view line) {
  if (label == nullptr) return TypedOption(line);
  if (label->kind != documents::AutoLabel::Kind::Letter) return std::nullopt;
  // Automatic values count from 1 and places from 0, so 1 becomes place 0. A place equal to
  // kMostOptions is let through on purpose: Option has a message of its own for one option too
  // many. Places beyond that are no option at all.
  const int place = label->value - 1;
  if (place < 0 || place > kMostOptions) return std::nullopt;
  const std::size_t at = SkipBlanks(line, label->size);
  // The letter is generated, so no mark can be typed beside it; only a mark at the text's start is
  // looked for.
  return OptionLabel{{place, label->latin}, false, at, PastTextMark(line, at)};
}

// "а) Казань б) Москва": an option's text that holds the label of the
// next option after a blank, as options typed on one line read.
bool HoldsAnotherOption(std::string_view text) {
  // The scan goes by bytes and starts at 1 because a label needs a blank before it. Comparing the
  // byte before is enough, as a space or tab is never part of a longer UTF-8 sequence.
  for (std::size_t at = 1; at < text.size(); ++at) {
    // Only where a word starts, so that a run of blanks is passed once.
    if ((text[at - 1] != ' ' && text[at - 1] != '\t') || IsBlank(At(text, at))) continue;
    const std::optional<OptionLabel> label = TypedOption(text.substr(at));
    // Only place 1 counts, the option due after the first. In "Казань б) Москва" the scan stops at
    // "б", TypedOption gives place 1 and the result is true; a stray "в)" would not count.
    if (label && label->letter.place == 1) return true;
  }
  return false;
}
}  // namespace

// Takes the lines in ascending order, numbered from 1, because LabelOf, ChangesOf and RowOf move
// cursors that never go back. The order of the tests below decides what an ambiguous line is.
void LayoutReader::Line(std::string_view line, int number) {
  if (state_ == State::Key) {
    // The start is noted before the line is appended, so entry k of keyLineStarts_ belongs to the
    // source line keyLine_ + k. Once the key has begun, nothing leads out of this state: a line
    // such as "1. а" is key text, not a question.
    keyLineStarts_.push_back(static_cast<int>(keyText_.size()));
    keyText_.append(line).append("\n");
    return;
  }
  const auto changes = ChangesOf(number);
  // Option needs these changes to work out the emphasis of its text, but gets only the line and
  // its number, so they are kept in a member until the next line.
  lineChanges_.assign(changes.begin(), changes.end());
  const documents::AutoLabel* label = LabelOf(number);
  const documents::TableRow* row = RowOf(number);
  const std::string_view trimmed = Trim(line);
  // This comes before the other readings because a lone "б)" in a row's last cell would otherwise
  // be taken for an option and refused as having no text.
  if (TableAnswer(row, trimmed, number)) return;
  const std::optional<NumberLabel> numbered = NumberOf(label, row, line, trimmed, number);
  // Until question 1 starts, options, answer lines and key headings have no meaning of their own
  // and count as heading text.
  if (state_ == State::Heading) return HeadingLine(numbered, line, trimmed, number);
  if (numbered) return StartQuestion(numbered->number, line.substr(numbered->textStart), number);
  if (const auto key = KeyHeadingOf(line)) return StartKey(line.substr(*key), number);
  const std::optional<OptionLabel> option = OptionOf(label, line);
  if (state_ == State::Skipping) return;
  if (option) return Option(*option, line, number);
  if (const auto answer = AnswerOf(line)) return Answer(*answer, number);
  // Lines of text are kept as they are, blanks at their ends too: what
  // export writes comes back unchanged.
  if (state_ == State::Text) {
    // Empty lines are stored too, so that a gap between two paragraphs of a question survives;
    // Finish removes those at either end.
    current_.text.emplace_back(line);
    return;
  }
  if (trimmed.empty()) return;
  Refuse(number, current_.number, "строка после вариантов — не вариант, не строка ответа и не следующий вопрос");
}

// A question's own letter in the last cell of its row: true when the line is it.
bool LayoutReader::TableAnswer(const documents::TableRow* row, std::string_view trimmed, int number) {
  // The last cell must be this single line and end the row, the question must already have an
  // option, and it must have started within this row. The last test keeps a letter in a later
  // table from answering a question that began above it.
  if (row == nullptr || row->lastCellFirstLine != number || row->lastLine != number || state_ != State::Options ||
      current_.line < row->firstLine) {
    return false;
  }
  std::size_t at = 0;
  const std::optional<Letter> letter = trimmed.empty() ? std::nullopt : LetterOf(Decode(trimmed, at));
  // Accepts the letter alone or with one closing sign. For "б)" the decoder leaves at = 2 in a
  // text of 3 bytes, so exactly one byte is left to check.
  if (!letter || (at != trimmed.size() && !(at + 1 == trimmed.size() && (trimmed[at] == ')' || trimmed[at] == '.')))) {
    return false;
  }
  current_.tableAnswer = letter;
  current_.tableLine = number;
  // The index is the value of Convention::Table; 0 means unused, which works because lines count
  // from 1.
  if (firstUse_[3] == 0) firstUse_[3] = number;
  return true;
}

// Before question 1: its number starts it; any other text is the heading.
void LayoutReader::HeadingLine(const std::optional<NumberLabel>& numbered, std::string_view line,
                               std::string_view trimmed, int number) {
  // Only the number 1 ends the heading, so a numbered line such as "12. ..." stays part of it. The
  // first such number is remembered for Read, which names it if question 1 never comes.
  if (numbered && numbered->number == 1) return StartQuestion(1, line.substr(numbered->textStart), number);
  if (numbered && firstNumber_.first == 0) firstNumber_ = {numbered->number, number};
  if (!trimmed.empty()) {
    if (headingFirst_ == 0) headingFirst_ = number;
    headingLast_ = number;
    // What PaperHeading writes: a "Вариант" left to fill in, and a name.
    const bool toFill = trimmed.ends_with("___");
    if (toFill && trimmed.starts_with("Вариант")) paperVariant_ = true;
    if (toFill && trimmed.starts_with("Фамилия")) paperName_ = true;
  }
}

// "Ответы к тесту:" and the pairs after the colon; "Ключ" alone; or the
// pairs right after the word.
void LayoutReader::StartKey(std::string_view rest, int number) {
  // The open question must be closed first: Finish does nothing once the state is Key, and the
  // last question would be lost.
  Finish();
  state_ = State::Key;
  keyLine_ = number;
  firstUse_[2] = number;
  // "Ответы к тесту: 1а" leaves " 1а", "Ключ 1а 2б" has no colon but has digits and leaves " 1а
  // 2б", and "Ответы к тесту" leaves nothing. The line break is appended even then, so that the
  // heading keeps its own entry in keyLineStarts_.
  const std::size_t colon = rest.find(':');
  rest = colon != std::string_view::npos                                          ? rest.substr(colon + 1)
         : std::ranges::any_of(rest, [](char c) { return c >= '0' && c <= '9'; }) ? rest
                                                                                  : std::string_view();
  keyLineStarts_.push_back(0);
  keyText_.append(rest).append("\n");
}

void LayoutReader::Answer(const AnswerLine& answer, int number) {
  // The state becomes Options only once an option has been accepted, so an answer line after
  // nothing but refused options is refused as well.
  if (state_ != State::Options) return Refuse(number, current_.number, "строка ответа стоит до вариантов");
  if (current_.answerLine != 0) return Refuse(number, current_.number, "вторая строка ответа у вопроса");
  // The letter is empty when the words after the colon are not a single option letter; the words
  // themselves are kept beside it.
  current_.answer = answer.letter;
  current_.answerWritten = answer.written;
  current_.answerLine = number;
  if (firstUse_[1] == 0) firstUse_[1] = number;
}

void LayoutReader::Refuse(int line, int question, std::string message) {
  // Only an open question is marked, and only when the message names it. An error raised between
  // questions, such as a wrong number, does not spoil a draft.
  if ((state_ == State::Text || state_ == State::Options) && question == current_.number) current_.failed = true;
  problems_.push_back({Severity::Error, name_, Place(line), std::move(message), question, fromDocument_});
}

void LayoutReader::Warn(int line, std::string message) {
  problems_.push_back({Severity::Warning, name_, Place(line), std::move(message), 0, fromDocument_});
}

// The labels must be sorted by line. The cursor only moves forward, so asking for an earlier line
// finds nothing. The pointer leads into source_ and is not owned.
const documents::AutoLabel* LayoutReader::LabelOf(int line) {
  while (labelAt_ < source_.labels.size() && source_.labels[labelAt_].line < line) ++labelAt_;
  return labelAt_ < source_.labels.size() && source_.labels[labelAt_].line == line ? &source_.labels[labelAt_]
                                                                                   : nullptr;
}

std::span<const documents::EmphasisChange> LayoutReader::ChangesOf(int line) {
  while (emphasisAt_ < source_.emphasis.size() && source_.emphasis[emphasisAt_].line < line) ++emphasisAt_;
  // The end is searched with a local index while the cursor stays at the line's first change, so
  // the same line can be asked for again.
  std::size_t end = emphasisAt_;
  while (end < source_.emphasis.size() && source_.emphasis[end].line == line) ++end;
  return std::span(source_.emphasis).subspan(emphasisAt_, end - emphasisAt_);
}

// The cursor rests on the last row that starts at or before the line. The final range check is
// still needed for lines before the first row and between rows.
const documents::TableRow* LayoutReader::RowOf(int line) {
  while (rowAt_ + 1 < source_.rows.size() && source_.rows[rowAt_ + 1].firstLine <= line) ++rowAt_;
  if (rowAt_ >= source_.rows.size()) return nullptr;
  const documents::TableRow& row = source_.rows[rowAt_];
  return row.firstLine <= line && line <= row.lastLine ? &row : nullptr;
}

void LayoutReader::StartQuestion(int number, std::string_view text, int line) {
  // The previous question has to be in drafts_ before the expected number is taken from it.
  if (state_ == State::Text || state_ == State::Options) Finish();
  const int expected = drafts_.empty() ? 1 : drafts_.back().number + 1;
  // A wrong number is reported but kept: after 3, a "5." is refused with 4 expected, and the next
  // question is then expected to be 6. One gap thus gives one message, not one for each later
  // question.
  if (number != expected) {
    Refuse(line, drafts_.empty() ? 0 : drafts_.back().number,
           "номер " + std::to_string(number) + " не по порядку: здесь ждётся " + std::to_string(expected));
  }
  current_ = Draft{};
  current_.number = number;
  current_.line = line;
  const std::string_view first = text;
  if (!first.empty()) current_.text.emplace_back(first);
  state_ = State::Text;
}

void LayoutReader::Option(const OptionLabel& label, std::string_view line, int number) {
  // The number of accepted options is also the place the next one must have. A refused option adds
  // nothing, so after "а" and a refused "в" the reader still expects "б".
  const int expected = static_cast<int>(current_.options.size());
  if (expected == 0) current_.latin = label.letter.latin;
  // Applies only when all the allowed options are there; the same letter any earlier falls through
  // to the message about order.
  if (label.letter.place == kMostOptions && expected == kMostOptions) {
    return Refuse(number, current_.number, "пятый вариант: в тесте их не больше четырёх, а–г");
  }
  if (label.letter.latin != current_.latin) {
    return Refuse(number, current_.number, "буквы вариантов из разных алфавитов: и русские, и латинские");
  }
  if (label.letter.place != expected) {
    return Refuse(number, current_.number,
                  "вариант «" + LetterName(label.letter.place, label.letter.latin) + "» не по порядку: здесь ждётся «" +
                      LetterName(expected, current_.latin) + "»");
  }
  const std::string_view text = TrimRight(line.substr(label.textStart));
  const std::size_t end = label.textStart + text.size();
  // Compared with the end of the trimmed text, so "а) +" is refused: its text starts at byte 4,
  // while the mark's end and the line's end are both 5.
  if (label.afterMark >= end) return Refuse(number, current_.number, "вариант без текста");
  // The vectors filled from here on run in parallel, one entry per option, which is why every
  // refusal stands above them. The text keeps a mark at its start, and markBytes says how much to
  // cut if it proves to be one: 2 for "+ Москва".
  current_.options.emplace_back(text);
  current_.optionLines.push_back(number);
  current_.marked.push_back(label.marked);
  current_.markBytes.push_back(static_cast<std::uint32_t>(label.afterMark - label.textStart));
  // The formatting of the words, whether or not a mark before them is taken as one.
  current_.emphasis.push_back(CommonEmphasis(lineChanges_, line, label.afterMark, end));
  if (label.marked && firstUse_[0] == 0) firstUse_[0] = number;
  if (label.afterMark != label.textStart && firstTextMark_ == 0) firstTextMark_ = number;
  state_ = State::Options;
}

void LayoutReader::Finish() {
  // Makes the call at the end of Read harmless when a key has already closed the last question.
  if (state_ != State::Text && state_ != State::Options) return;
  while (!current_.text.empty() && current_.text.back().empty()) current_.text.pop_back();
  const auto firstText = std::ranges::find_if(current_.text, [](const std::string& line) { return !line.empty(); });
  current_.text.erase(current_.text.begin(), firstText);
  if (current_.text.empty()) Refuse(current_.line, current_.number, "у вопроса нет текста");
  const bool failed = current_.failed;
  const int options = static_cast<int>(current_.options.size());
  // Options typed on one line arrive as a single option, so this more helpful message takes the
  // place of the plain count.
  if (options == 1 && HoldsAnotherOption(current_.options.front())) {
    Refuse(current_.optionLines.front(), current_.number,
           "варианты записаны в одной строке: поставьте каждый вариант, «а)» … «г)», на отдельную строку");
  } else if (options < kFewestOptions) {
    Refuse(current_.line, current_.number,
           "вариантов " + std::to_string(options) + ", а нужно от двух до четырёх, «а)» … «г)»");
  }
  current_.failed = failed || current_.failed;
  // A failed draft is stored too, because the next question's expected number is counted from the
  // last draft.
  drafts_.push_back(std::move(current_));
  current_ = Draft{};
  state_ = State::Skipping;
}

void LayoutReader::Convert() {
  for (Draft& draft : drafts_) {
    Question question;
    question.line = Place(draft.line);
    question.right = draft.right;
    std::string text;
    for (std::size_t i = 0; i < draft.text.size(); ++i) text.append(i == 0 ? "" : "\n").append(draft.text[i]);
    bool failed = false;
    // Reports the first problem of a text and sets the flag instead of stopping, so the other
    // texts and questions are still checked in the same run.
    const auto convert = [&](const std::string& utf8, int line) {
      Recoded recoded = Utf8ToWindows1251(utf8);
      if (!recoded.problems.empty()) {
        Refuse(line + recoded.problems.front().line - 1, draft.number, recoded.problems.front().why);
        failed = true;
      } else if (ContainsMarker(recoded.bytes)) {
        Refuse(line, draft.number, "в тексте есть «Вопрос№»: программы примут его за начало вопроса");
        failed = true;
      }
      // A member of a local object is not moved implicitly on return; without std::move the string
      // would be copied.
      return std::move(recoded.bytes);
    };
    question.text = convert(text, draft.line);
    for (std::size_t i = 0; i < draft.options.size(); ++i) {
      question.options.push_back(convert(draft.options[i], draft.optionLines[i]));
    }
    if (failed) continue;
    questions_.push_back(std::move(question));
    numbers_.push_back(draft.number);
  }
}

// Meant to be called once per reader: the state, the cursors and the drafts are not reset, and the
// results are moved out.
QuestionsRead LayoutReader::Read() {
  int number = 0;
  ForEachSourceLine(source_.text, [&](std::string_view line) { Line(line, ++number); });
  // No later line closes the last question, so it is closed here.
  Finish();
  if (drafts_.empty() && firstNumber_.first != 0) {
    // A list a word processor numbers from 2 shows "2." where the teacher meant 1.
    Refuse(firstNumber_.second, 0,
           "нумерация вопросов начинается с " + std::to_string(firstNumber_.first) +
               ", а не с 1: начните нумерацию с 1 (в Word: «Начать заново с 1»)");
  } else if (drafts_.empty()) {
    Refuse(0, 0, "нет вопроса 1: вопросы начинаются с номера «1.», «1)» или «№1»");
  } else {
    // A heading with both lines of a paper version to fill in is expected and gets no warning.
    if (headingFirst_ != 0 && !(paperVariant_ && paperName_)) {
      const std::string what = fromDocument_ ? "абзацы " : "строки ";
      Warn(headingFirst_, "текст до вопроса 1 (" + what + std::to_string(Place(headingFirst_)) + "–" +
                              std::to_string(Place(headingLast_)) + ") — заголовок: он пропущен");
    }
    Resolve();
  }
  if (drafts_.size() > kKeyCapacity) {
    // Zero-based, this index is the first question over the limit, so the message points at it.
    Refuse(drafts_[kKeyCapacity].line, 0,
           "вопросов больше " + std::to_string(kKeyCapacity) + ", а в тесте может быть не больше");
  }
  QuestionsRead read;
  if (!HasErrors(problems_)) Convert();
  // Checked again because Convert can add errors of its own. The caller gets either all the
  // questions or none, but the problems in both cases.
  if (!HasErrors(problems_)) {
    read.questions = std::move(questions_);
    read.numbers = std::move(numbers_);
  }
  // Problems are not found in line order: Finish may refuse a question's first line after errors
  // on its later lines. The stable sort keeps those on the same line in the order they were found.
  std::ranges::stable_sort(problems_, [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
  read.problems = std::move(problems_);
  return read;
}

}  // namespace quiz::authoring::layout
