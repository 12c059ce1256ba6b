// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/word_layout.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "authoring/encoding.h"
#include "authoring/markers.h"
#include "authoring/russian_plural.h"
#include "authoring/test_pair.h"
#include "engine/quiz_state.h"
#include "files/printable_text.h"

namespace quiz::authoring {
namespace {

using documents::AutoLabel;
using documents::DocumentText;
using documents::EmphasisChange;
using documents::kBold;
using documents::kHighlighted;
using documents::kUnderlined;
using documents::TableRow;

constexpr int kMostNumberDigits = 6;

// One code point of UTF-8 at text[i], moving i past it; U+FFFD for a byte
// that starts none.
char32_t Decode(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
    ++i;
    return extra == 0 ? lead : U'\uFFFD';
  }
  char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  i += static_cast<std::size_t>(extra) + 1;
  return code;
}

char32_t At(std::string_view text, std::size_t i) { return i < text.size() ? Decode(text, i) : 0; }

char32_t Lower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c == 0x401) return 0x451;
  return c;
}

bool IsBlank(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0 || c == '\v' || c == '\f'; }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0x400 && c <= 0x4FF); }
bool IsMark(char32_t c) { return c == '+' || c == '*'; }

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    std::size_t next = at;
    if (!IsBlank(Decode(text, next))) break;
    at = next;
  }
  return at;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty()) {
    if (text.back() == ' ' || text.back() == '\t' || text.back() == '\v' || text.back() == '\f') {
      text.remove_suffix(1);
    } else if (text.ends_with("\xC2\xA0")) {
      text.remove_suffix(2);
    } else {
      break;
    }
  }
  return text;
}

std::string_view Trim(std::string_view text) { return TrimRight(text.substr(SkipBlanks(text, 0))); }

struct Letter {
  int place;
  bool latin;
};

// а-д and a-e in either case; д and e only to say there is one too many.
std::optional<Letter> LetterOf(char32_t c) {
  if (c >= 0x430 && c <= 0x434) return Letter{static_cast<int>(c - 0x430), false};
  if (c >= 0x410 && c <= 0x414) return Letter{static_cast<int>(c - 0x410), false};
  if (c >= 'a' && c <= 'e') return Letter{static_cast<int>(c - 'a'), true};
  if (c >= 'A' && c <= 'E') return Letter{static_cast<int>(c - 'A'), true};
  return std::nullopt;
}

std::string LetterName(int place, bool latin) {
  return latin ? std::string(1, static_cast<char>('a' + place)) : Utf8Of(static_cast<char32_t>(0x430 + place));
}

// The bytes a word takes at the text's start, in any case; nothing when
// the text does not start with it.
std::optional<std::size_t> StartsWithWord(std::string_view text, std::u32string_view lowerWord) {
  std::size_t i = 0;
  for (const char32_t expected : lowerWord) {
    if (i >= text.size()) return std::nullopt;
    const char32_t c = Lower(Decode(text, i));
    if (c != expected && !(expected == ' ' && IsBlank(c))) return std::nullopt;
  }
  if (IsLetter(At(text, i))) return std::nullopt;  // a longer word
  return i;
}

struct NumberLabel {
  int number;
  std::size_t textStart;
};

// "1." "12)" "№3" at the line's start; "1.5" and "1 " are no labels.
std::optional<NumberLabel> TypedNumber(std::string_view line) {
  std::size_t i = SkipBlanks(line, 0);
  const bool sign = line.substr(i).starts_with("№");
  if (sign) i = SkipBlanks(line, i + std::string_view("№").size());
  int number = 0, digits = 0;
  while (i < line.size() && IsDigit(static_cast<unsigned char>(line[i])) && digits < kMostNumberDigits + 1) {
    number = number * 10 + (line[i++] - '0');
    ++digits;
  }
  if (digits == 0 || digits > kMostNumberDigits || (i < line.size() && IsDigit(static_cast<unsigned char>(line[i])))) {
    return std::nullopt;
  }
  const bool closed = i < line.size() && (line[i] == '.' || line[i] == ')');
  if (!sign && !closed) return std::nullopt;
  if (closed) {
    if (IsDigit(At(line, i + 1))) return std::nullopt;
    ++i;
  }
  return NumberLabel{number, SkipBlanks(line, i)};
}

struct OptionLabel {
  Letter letter;
  bool marked;
  std::size_t textStart;
};

// "а)" "б." "+в)" "г*)" "a) +", the mark on either side of the letter or
// at the text's start.
std::optional<OptionLabel> TypedOption(std::string_view line) {
  std::size_t i = SkipBlanks(line, 0);
  bool marked = false;
  if (i < line.size() && IsMark(static_cast<unsigned char>(line[i]))) marked = true, ++i;
  if (i >= line.size()) return std::nullopt;
  const std::optional<Letter> letter = LetterOf(Decode(line, i));
  if (!letter) return std::nullopt;
  if (i < line.size() && IsMark(static_cast<unsigned char>(line[i]))) marked = true, ++i;
  if (i >= line.size() || (line[i] != ')' && line[i] != '.')) return std::nullopt;
  // "В.И. Ленин" and "a.m." are text, not options.
  if (line[i] == '.' && (IsLetter(At(line, i + 1)) || IsDigit(At(line, i + 1)))) return std::nullopt;
  i = SkipBlanks(line, i + 1);
  if (i < line.size() && IsMark(static_cast<unsigned char>(line[i]))) marked = true, i = SkipBlanks(line, i + 1);
  return OptionLabel{*letter, marked, i};
}

struct AnswerLine {
  std::optional<Letter> letter;
  std::string written;
};

// "Ответ: б", "Правильный ответ: б)", "ANSWER: B".
std::optional<AnswerLine> AnswerOf(std::string_view line) {
  line = Trim(line);
  std::optional<std::size_t> word;
  for (const std::u32string_view name : {U"правильный ответ", U"ответ", U"answer"}) {
    if ((word = StartsWithWord(line, name))) break;
  }
  if (!word) return std::nullopt;
  std::size_t i = SkipBlanks(line, *word);
  if (i >= line.size() || (line[i] != ':' && line[i] != '-')) return std::nullopt;
  const std::string_view rest = Trim(line.substr(i + 1));
  AnswerLine answer{std::nullopt, std::string(rest)};
  std::size_t at = 0;
  if (!rest.empty()) {
    const std::optional<Letter> letter = LetterOf(Decode(rest, at));
    if (at < rest.size() && (rest[at] == ')' || rest[at] == '.')) ++at;
    if (letter && at == rest.size()) answer.letter = letter;
  }
  return answer;
}

// "Ответы" or "Ключ" that begins the key: the bytes of the word.
std::optional<std::size_t> KeyHeadingOf(std::string_view line) {
  const std::size_t start = SkipBlanks(line, 0);
  for (const std::u32string_view name : {U"ответы", U"ключ"}) {
    if (const auto word = StartsWithWord(line.substr(start), name)) return start + *word;
  }
  return std::nullopt;
}

// The emphasis common to every non-blank byte of line[from, to).
std::uint8_t CommonEmphasis(std::span<const EmphasisChange> changes, std::string_view line, std::size_t from,
                            std::size_t to) {
  std::uint8_t common = kBold | kUnderlined | kHighlighted, current = 0;
  bool any = false;
  std::size_t next = 0;
  for (std::size_t i = 0; i < to; ++i) {
    while (next < changes.size() && changes[next].offset <= i) current = changes[next++].emphasis;
    if (i < from || line[i] == ' ' || line[i] == '\t') continue;
    common &= current;
    any = true;
  }
  return any ? common : 0;
}

// Calls each(line) for every line of a text, lines ended by LF, CR LF or a
// lone CR, as a text file may have them; a document's lines by LF.
template <typename Each>
void ForEachSourceLine(std::string_view text, Each&& each) {
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    each(text.substr(start, end - start));
    if (end == text.size()) return;
    start = end + (text.substr(end).starts_with("\r\n") ? 2 : 1);
  }
}

struct Draft {
  int number = 0;
  int line = 0;
  std::vector<std::string> text;
  std::vector<std::string> options;
  std::vector<int> optionLines;
  std::vector<bool> marked;
  std::vector<std::uint8_t> emphasis;
  bool latin = false;
  std::optional<Letter> answer;
  std::string answerWritten;
  int answerLine = 0;
  std::optional<Letter> tableAnswer;
  int tableLine = 0;
  int right = -1;       // the right option, once resolved
  bool failed = false;  // refused already: no more is said of its right option
};

const char* FormattingName(std::uint8_t kind) {
  return kind == kBold ? "жирным" : kind == kUnderlined ? "подчёркиванием" : "цветом";
}

enum class Convention { Mark, AnswerLine, Key, Table };
const char* const kConventionNames[] = {"«+» или «*» у варианта", "строкой «Ответ: …»", "ключом в конце",
                                        "буквой в последней клетке таблицы"};

class LayoutReader {
 public:
  LayoutReader(const DocumentText& source, std::string name, bool fromDocument)
      : source_(source), name_(std::move(name)), fromDocument_(fromDocument) {}

  GiftRead Read();

 private:
  enum class State { Heading, Text, Options, Key, Skipping };

  void Line(std::string_view line, int number);
  void StartQuestion(int number, std::string_view text, int line);
  void Option(const OptionLabel& label, std::string_view line, int number);
  void Finish();
  void ReadKey();
  void Resolve();
  void Convert();
  void Refuse(int line, int question, std::string message);
  void Warn(int line, std::string message);

  int Place(int line) const { return fromDocument_ && line > 0 ? source_.ParagraphOf(line) : line; }
  std::span<const EmphasisChange> ChangesOf(int line);
  const TableRow* RowOf(int line);
  const AutoLabel* LabelOf(int line);

  const DocumentText& source_;
  std::string name_;
  bool fromDocument_;
  State state_ = State::Heading;
  int headingFirst_ = 0, headingLast_ = 0;
  Draft current_;
  std::vector<Draft> drafts_;
  std::string keyText_;
  std::vector<int> keyLineStarts_;  // where each key line starts in keyText_, for messages
  int keyLine_ = 0;
  std::array<int, 4> firstUse_{};  // the first line of each convention, 0 for unused
  std::vector<Question> questions_;
  std::vector<int> numbers_;
  std::vector<Diagnostic> problems_;
  std::size_t labelAt_ = 0, emphasisAt_ = 0, rowAt_ = 0;
  std::vector<EmphasisChange> lineChanges_;
};

void LayoutReader::Refuse(int line, int question, std::string message) {
  if ((state_ == State::Text || state_ == State::Options) && question == current_.number) current_.failed = true;
  problems_.push_back({Severity::Error, name_, Place(line), std::move(message), question, fromDocument_});
}

void LayoutReader::Warn(int line, std::string message) {
  problems_.push_back({Severity::Warning, name_, Place(line), std::move(message), 0, fromDocument_});
}

const AutoLabel* LayoutReader::LabelOf(int line) {
  while (labelAt_ < source_.labels.size() && source_.labels[labelAt_].line < line) ++labelAt_;
  return labelAt_ < source_.labels.size() && source_.labels[labelAt_].line == line ? &source_.labels[labelAt_]
                                                                                   : nullptr;
}

std::span<const EmphasisChange> LayoutReader::ChangesOf(int line) {
  while (emphasisAt_ < source_.emphasis.size() && source_.emphasis[emphasisAt_].line < line) ++emphasisAt_;
  std::size_t end = emphasisAt_;
  while (end < source_.emphasis.size() && source_.emphasis[end].line == line) ++end;
  return std::span(source_.emphasis).subspan(emphasisAt_, end - emphasisAt_);
}

const TableRow* LayoutReader::RowOf(int line) {
  while (rowAt_ + 1 < source_.rows.size() && source_.rows[rowAt_ + 1].firstLine <= line) ++rowAt_;
  if (rowAt_ >= source_.rows.size()) return nullptr;
  const TableRow& row = source_.rows[rowAt_];
  return row.firstLine <= line && line <= row.lastLine ? &row : nullptr;
}

void LayoutReader::StartQuestion(int number, std::string_view text, int line) {
  if (state_ == State::Text || state_ == State::Options) Finish();
  const int expected = drafts_.empty() ? 1 : drafts_.back().number + 1;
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
  const int expected = static_cast<int>(current_.options.size());
  if (expected == 0) current_.latin = label.letter.latin;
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
  if (text.empty()) return Refuse(number, current_.number, "вариант без текста");
  current_.options.emplace_back(text);
  current_.optionLines.push_back(number);
  current_.marked.push_back(label.marked);
  current_.emphasis.push_back(CommonEmphasis(lineChanges_, line, label.textStart, label.textStart + text.size()));
  if (label.marked && firstUse_[0] == 0) firstUse_[0] = number;
  state_ = State::Options;
}

void LayoutReader::Line(std::string_view line, int number) {
  if (state_ == State::Key) {
    keyLineStarts_.push_back(static_cast<int>(keyText_.size()));
    keyText_.append(line).append("\n");
    return;
  }
  const auto changes = ChangesOf(number);
  lineChanges_.assign(changes.begin(), changes.end());
  const AutoLabel* label = LabelOf(number);
  const TableRow* row = RowOf(number);
  const std::string_view trimmed = Trim(line);

  // A question's own letter in the last cell of its row.
  if (row != nullptr && row->lastCellFirstLine == number && row->lastLine == number && state_ == State::Options &&
      current_.line >= row->firstLine) {
    std::size_t at = 0;
    const std::optional<Letter> letter = trimmed.empty() ? std::nullopt : LetterOf(Decode(trimmed, at));
    if (letter && (at == trimmed.size() || (at + 1 == trimmed.size() && (trimmed[at] == ')' || trimmed[at] == '.')))) {
      current_.tableAnswer = letter;
      current_.tableLine = number;
      if (firstUse_[3] == 0) firstUse_[3] = number;
      return;
    }
  }

  std::optional<NumberLabel> numbered;
  if (label != nullptr && label->kind == AutoLabel::Kind::Number) {
    numbered = NumberLabel{label->value, SkipBlanks(line, label->size)};
  } else if (label == nullptr) {
    numbered = TypedNumber(line);
    // A number alone in the first cell of a table's row.
    if (!numbered && row != nullptr && row->firstLine == number && !trimmed.empty() &&
        trimmed.size() <= kMostNumberDigits &&
        std::ranges::all_of(trimmed, [](char c) { return c >= '0' && c <= '9'; })) {
      numbered = NumberLabel{std::stoi(std::string(trimmed)), line.size()};
    }
  }
  if (state_ == State::Heading) {
    if (numbered && numbered->number == 1) return StartQuestion(1, line.substr(numbered->textStart), number);
    if (!trimmed.empty()) {
      if (headingFirst_ == 0) headingFirst_ = number;
      headingLast_ = number;
    }
    return;
  }
  if (numbered) return StartQuestion(numbered->number, line.substr(numbered->textStart), number);
  if (const auto key = KeyHeadingOf(line)) {
    Finish();
    state_ = State::Key;
    keyLine_ = number;
    firstUse_[2] = number;
    std::string_view rest = line.substr(*key);
    const std::size_t colon = rest.find(':');
    // "Ответы к тесту:" and the pairs after the colon; "Ключ" alone.
    rest = colon != std::string_view::npos                                          ? rest.substr(colon + 1)
           : std::ranges::any_of(rest, [](char c) { return c >= '0' && c <= '9'; }) ? rest
                                                                                    : std::string_view();
    keyLineStarts_.push_back(0);
    keyText_.append(rest).append("\n");
    return;
  }
  std::optional<OptionLabel> option;
  if (label != nullptr && label->kind == AutoLabel::Kind::Letter) {
    const int place = label->value - 1;
    if (place >= 0 && place <= kMostOptions) {
      std::size_t at = SkipBlanks(line, label->size);
      const bool marked = at < line.size() && IsMark(static_cast<unsigned char>(line[at]));
      if (marked) at = SkipBlanks(line, at + 1);
      option = OptionLabel{{place, label->latin}, marked, at};
    }
  } else if (label == nullptr) {
    option = TypedOption(line);
  }
  if (state_ == State::Skipping) return;
  if (option) return Option(*option, line, number);
  if (const auto answer = AnswerOf(line)) {
    if (state_ != State::Options) return Refuse(number, current_.number, "строка ответа стоит до вариантов");
    if (current_.answerLine != 0) return Refuse(number, current_.number, "вторая строка ответа у вопроса");
    current_.answer = answer->letter;
    current_.answerWritten = answer->written;
    current_.answerLine = number;
    if (firstUse_[1] == 0) firstUse_[1] = number;
    return;
  }
  // Lines of text are kept as they are, blanks at their ends too: what
  // export writes comes back unchanged.
  if (state_ == State::Text) {
    current_.text.emplace_back(line);
    return;
  }
  if (trimmed.empty()) return;
  Refuse(number, current_.number, "строка после вариантов — не вариант, не строка ответа и не следующий вопрос");
}

void LayoutReader::Finish() {
  if (state_ != State::Text && state_ != State::Options) return;
  while (!current_.text.empty() && current_.text.back().empty()) current_.text.pop_back();
  const auto firstText = std::ranges::find_if(current_.text, [](const std::string& line) { return !line.empty(); });
  current_.text.erase(current_.text.begin(), firstText);
  if (current_.text.empty()) Refuse(current_.line, current_.number, "у вопроса нет текста");
  const bool failed = current_.failed;
  const int options = static_cast<int>(current_.options.size());
  if (options < kFewestOptions) {
    Refuse(current_.line, current_.number,
           "вариантов " + std::to_string(options) + ", а нужно от двух до четырёх, «а)» … «г)»");
  }
  current_.failed = failed || current_.failed;
  drafts_.push_back(std::move(current_));
  current_ = Draft{};
  state_ = State::Skipping;
}

// The pairs of the key: "1-б, 2-а, 3 в", or a row of numbers over a row of letters.
void LayoutReader::ReadKey() {
  struct Token {
    bool number;
    int value;
    std::optional<Letter> letter;
    std::size_t at;
  };
  std::vector<Token> tokens;
  const std::string_view text = keyText_;
  const auto lineOf = [&](std::size_t at) {
    const auto index = std::ranges::upper_bound(keyLineStarts_, static_cast<int>(at)) - keyLineStarts_.begin();
    return keyLine_ + static_cast<int>(index) - 1;
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = Decode(text, i);
    if (IsDigit(c)) {
      int value = static_cast<int>(c - '0');
      while (i < text.size() && IsDigit(static_cast<unsigned char>(text[i]))) {
        value = std::min(value * 10 + (text[i++] - '0'), 1'000'000);
      }
      tokens.push_back({true, value, std::nullopt, start});
    } else if (IsLetter(c)) {
      std::size_t end = i;
      while (end < text.size() && IsLetter(At(text, end))) Decode(text, end);
      const std::optional<Letter> letter = LetterOf(c);
      if (end != i || !letter) {
        return Refuse(
            lineOf(start), 0,
            "в ключе непонятно «" + std::string(text.substr(start, end - start)) + "»: ключ — это пары «1-б, 2-а»");
      }
      tokens.push_back({false, 0, letter, start});
    }
  }
  std::map<int, std::pair<Letter, int>> key;  // by question: the letter and its line
  const auto add = [&](const Token& number, const Token& letter) {
    if (!key.emplace(number.value, std::pair{*letter.letter, lineOf(number.at)}).second) {
      Refuse(lineOf(number.at), 0, "в ключе вопрос " + std::to_string(number.value) + " назван дважды");
    }
  };
  for (std::size_t i = 0; i < tokens.size();) {
    std::size_t numbers = i;
    while (numbers < tokens.size() && tokens[numbers].number) ++numbers;
    std::size_t letters = numbers;
    while (letters < tokens.size() && !tokens[letters].number) ++letters;
    const std::size_t count = numbers - i;
    if (count == 0 || letters - numbers < std::min<std::size_t>(count, 1) ||
        (count > 1 && letters - numbers != count) || (count == 1 && letters - numbers != 1)) {
      return Refuse(lineOf(tokens[i].at), 0, "в ключе не разобрать пары «номер-буква»");
    }
    for (std::size_t k = 0; k < count; ++k) add(tokens[i + k], tokens[numbers + k]);
    i = letters;
  }
  for (Draft& draft : drafts_) {
    const auto found = key.find(draft.number);
    if (found == key.end()) {
      Refuse(keyLine_, draft.number, "в ключе нет этого вопроса");
      continue;
    }
    draft.answer = found->second.first;
    draft.answerLine = found->second.second;
    key.erase(found);
  }
  for (const auto& [number, letter] : key) {
    Refuse(letter.second, 0,
           "в ключе вопрос " + std::to_string(number) + ", а в тесте " + Counted(drafts_.size(), kQuestionWords));
  }
}

// The right option of each question, by the one convention the document uses.
void LayoutReader::Resolve() {
  std::vector<Convention> used;
  for (int k = 0; k < 4; ++k) {
    if (firstUse_[static_cast<std::size_t>(k)] != 0) used.push_back(static_cast<Convention>(k));
  }
  if (used.size() > 1) {
    const int second = firstUse_[static_cast<std::size_t>(used[1])];
    return Refuse(second, 0,
                  std::string("правильные ответы отмечены двумя способами: ") + kConventionNames[int(used[0])] + " и " +
                      kConventionNames[int(used[1])] + "; оставьте один");
  }
  if (!used.empty() && used[0] == Convention::Key) ReadKey();
  // Without any mark, the one formatting that singles out one option in
  // every question.
  // Without any mark, the one formatting that singles out one option in
  // every question; where none does in all, the one that does in most (at
  // least half), so that the questions it misses are named.
  std::optional<std::uint8_t> formatting;
  if (used.empty()) {
    std::size_t most = 0;
    for (const std::uint8_t kind : {kBold, kUnderlined, kHighlighted}) {
      const auto singled = static_cast<std::size_t>(std::ranges::count_if(drafts_, [kind](const Draft& draft) {
        return draft.failed ||
               std::ranges::count_if(draft.emphasis, [kind](std::uint8_t e) { return (e & kind) != 0; }) == 1;
      }));
      if (singled > most) most = singled, formatting = kind;
      if (singled == drafts_.size()) break;
    }
    // A formatting that marks fewer than half the questions is no convention.
    if (2 * most < drafts_.size()) formatting.reset();
  }
  const std::string hint = fromDocument_ ? ": поставьте «+» перед его буквой, строку «Ответ: б» после вариантов, "
                                           "ключ «Ответы: 1-б, 2-а» в конце или выделите его жирным"
                                         : ": поставьте «+» перед его буквой или строку «Ответ: б» после вариантов";
  for (Draft& draft : drafts_) {
    if (draft.failed) continue;
    const int options = static_cast<int>(draft.options.size());
    std::vector<int> right;
    if (formatting) {
      for (int i = 0; i < options; ++i) {
        if (draft.emphasis[static_cast<std::size_t>(i)] & *formatting) right.push_back(i);
      }
    } else if (!used.empty() && used[0] == Convention::Mark) {
      for (int i = 0; i < options; ++i) {
        if (draft.marked[static_cast<std::size_t>(i)]) right.push_back(i);
      }
    } else {
      const std::optional<Letter>& letter =
          !used.empty() && used[0] == Convention::Table ? draft.tableAnswer : draft.answer;
      const int line = !used.empty() && used[0] == Convention::Table ? draft.tableLine : draft.answerLine;
      if (line != 0 && (!letter || letter->place >= options || letter->latin != draft.latin)) {
        Refuse(line, draft.number,
               "ответ «" +
                   (letter ? LetterName(letter->place, letter->latin) : files::PrintableText(draft.answerWritten, 20)) +
                   "» не называет ни одного из " + std::to_string(options) + " вариантов");
        continue;
      }
      if (letter) right.push_back(letter->place);
    }
    if (right.size() > 1) {
      Refuse(draft.optionLines[static_cast<std::size_t>(right[1])], draft.number,
             "отмечены два варианта, а правильный один");
    } else if (right.empty()) {
      if (formatting) {
        Refuse(draft.line, draft.number,
               std::string("ни один вариант не выделен ") + FormattingName(*formatting) + ", как в других вопросах");
      } else if (used.empty() || used[0] != Convention::Key) {
        Refuse(draft.line, draft.number, "не отмечен правильный вариант" + hint);
      }
    } else {
      draft.right = right[0];
    }
  }
}

void LayoutReader::Convert() {
  for (Draft& draft : drafts_) {
    Question question;
    question.line = Place(draft.line);
    question.right = draft.right;
    std::string text;
    for (std::size_t i = 0; i < draft.text.size(); ++i) text.append(i == 0 ? "" : "\n").append(draft.text[i]);
    bool failed = false;
    const auto convert = [&](const std::string& utf8, int line) {
      Recoded recoded = Utf8ToWindows1251(utf8);
      if (!recoded.problems.empty()) {
        Refuse(line + recoded.problems.front().line - 1, draft.number, recoded.problems.front().message);
        failed = true;
      } else if (ContainsMarker(recoded.bytes)) {
        Refuse(line, draft.number, "в тексте есть «Вопрос№»: программы примут его за начало вопроса");
        failed = true;
      }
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

GiftRead LayoutReader::Read() {
  int number = 0;
  ForEachSourceLine(source_.text, [&](std::string_view line) { Line(line, ++number); });
  Finish();
  if (drafts_.empty()) {
    Refuse(0, 0, "нет вопроса 1: вопросы начинаются с номера «1.», «1)» или «№1»");
  } else {
    if (headingFirst_ != 0) {
      const std::string what = fromDocument_ ? "абзацы " : "строки ";
      Warn(headingFirst_, "текст до вопроса 1 (" + what + std::to_string(Place(headingFirst_)) + "–" +
                              std::to_string(Place(headingLast_)) + ") — заголовок: он пропущен");
    }
    Resolve();
  }
  if (drafts_.size() > kKeyCapacity) {
    Refuse(drafts_[kKeyCapacity].line, 0,
           "вопросов больше " + std::to_string(kKeyCapacity) + ", а в тесте может быть не больше");
  }
  GiftRead read;
  if (!HasErrors(problems_)) Convert();
  if (!HasErrors(problems_)) {
    read.questions = std::move(questions_);
    read.numbers = std::move(numbers_);
  }
  std::ranges::stable_sort(problems_, [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
  read.problems = std::move(problems_);
  return read;
}

bool IsControl(char byte) {
  const auto c = static_cast<unsigned char>(byte);
  return (c < 0x20 && c != '\t') || c == 0x7F || c == 0x98 || c == 0xA0 || c == 0xAD;
}

// Why a line of a question's text (not its first) would not read back as
// text, or nothing.
std::optional<std::string> LineTrouble(std::string_view utf8) {
  if (TypedNumber(utf8)) return "строка текста начинается как номер вопроса";
  if (TypedOption(utf8)) return "строка текста начинается как вариант ответа";
  if (AnswerOf(utf8)) return "строка текста читается как строка ответа";
  if (KeyHeadingOf(utf8)) return "строка текста начинается как ключ («Ответы», «Ключ»)";
  return std::nullopt;
}

}  // namespace

bool LooksLikeWordLayout(const DocumentText& source) {
  if (source.text.find('{') != std::string::npos) return false;
  if (std::ranges::any_of(source.labels, [](const AutoLabel& label) {
        return label.kind == AutoLabel::Kind::Number && label.value == 1;
      })) {
    return true;
  }
  // Typed "1." or "№1", or a 1 alone in the first cell of a table's row.
  bool numbered = false;
  int number = 0;
  std::size_t row = 0;
  ForEachSourceLine(source.text, [&](std::string_view line) {
    ++number;
    while (row < source.rows.size() && source.rows[row].firstLine < number) ++row;
    const bool rowStart = row < source.rows.size() && source.rows[row].firstLine == number;
    if (const auto label = TypedNumber(line)) numbered |= label->number == 1;
    numbered |= rowStart && Trim(line) == "1";
  });
  return numbered;
}

GiftRead ReadWordLayout(const DocumentText& source, const std::string& sourceName, bool fromDocument) {
  return LayoutReader(source, sourceName, fromDocument).Read();
}

WordLayoutWritten WriteWordLayout(std::span<const Question> questions) {
  WordLayoutWritten written;
  const auto refuse = [&](std::size_t n, std::string why) {
    written.refused = static_cast<int>(n) + 1;
    written.why = std::move(why);
    written.paragraphs.clear();
    written.keepWithNext.clear();
    return written;
  };
  std::string key;
  for (std::size_t n = 0; n < questions.size(); ++n) {
    const Question& question = questions[n];
    const auto bad = [](const std::string& bytes) {
      return std::ranges::any_of(bytes, [](char c) { return c != '\n' && IsControl(c); });
    };
    if (bad(question.text) || std::ranges::any_of(question.options, bad)) {
      return refuse(n, "в тексте управляющий символ, неразрывный пробел или мягкий перенос");
    }
    const std::string text = Windows1251ToUtf8(question.text);
    if (text.empty() || SkipBlanks(text, 0) != 0) return refuse(n, "текст вопроса пуст или начинается с пробела");
    bool first = true;
    std::optional<std::string> trouble;
    ForEachLine(text, [&](std::string_view line) {
      if (!first && !trouble) trouble = LineTrouble(line);
      written.paragraphs.push_back((first ? std::to_string(n + 1) + ". " : std::string()) + std::string(line));
      first = false;
    });
    if (trouble) return refuse(n, *trouble);
    for (std::size_t i = 0; i < question.options.size(); ++i) {
      const std::string option = Windows1251ToUtf8(question.options[i]);
      if (option.empty() || Trim(option) != option) return refuse(n, "вариант пуст или с пробелами по краям");
      if (IsMark(static_cast<unsigned char>(option[0]))) return refuse(n, "вариант начинается с «+» или «*»");
      written.paragraphs.push_back(LetterName(static_cast<int>(i), false) + ") " + option);
    }
    written.keepWithNext.resize(written.paragraphs.size(), true);
    written.keepWithNext.back() = false;
    key += (n == 0 ? "" : ", ") + std::to_string(n + 1) + "-" + LetterName(question.right, false);
  }
  written.keyHeading = written.paragraphs.size();
  written.paragraphs.emplace_back("Ответы");
  written.paragraphs.push_back(std::move(key));
  written.keepWithNext.resize(written.paragraphs.size(), false);
  written.keepWithNext[written.keyHeading] = true;
  return written;
}

}  // namespace quiz::authoring
