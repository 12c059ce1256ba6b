// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/gift_reader.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "authoring/encoding.h"
#include "authoring/lines.h"
#include "authoring/markers.h"
#include "engine/numbers.h"
#include "engine/question_text.h"
#include "engine/quiz_state.h"
#include "engine/windows1251.h"

namespace quiz::authoring {
namespace {

// The spaces around GIFT's parts, line ends included.
constexpr std::string_view kSpaces = " \t\n";

// Trim for text still escaped: a blank or tab after a backslash is kept.
std::string_view TrimEscaped(std::string_view text) {
  text = text.substr(std::min(text.find_first_not_of(kSpaces), text.size()));
  while (!text.empty() && kSpaces.find(text.back()) != std::string_view::npos) {
    std::size_t backslashes = 0;
    while (backslashes + 1 < text.size() && text[text.size() - 2 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 1) break;
    text.remove_suffix(1);
  }
  return text;
}

// The first of `wanted` at or after `from` that no backslash escapes.
std::size_t FindUnescaped(std::string_view text, std::string_view wanted, std::size_t from = 0) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (wanted.find(text[i]) != std::string_view::npos) {
      return i;
    }
  }
  return std::string_view::npos;
}

// The first unescaped occurrence of a two-character sequence such as "::".
std::size_t FindUnescapedPair(std::string_view text, std::string_view pair, std::size_t from = 0) {
  for (std::size_t at = FindUnescaped(text, pair.substr(0, 1), from); at != std::string_view::npos;
       at = FindUnescaped(text, pair.substr(0, 1), at + 1)) {
    if (text.substr(at, 2) == pair) return at;
  }
  return std::string_view::npos;
}

// An escaped blank or tab stands for itself where trimming would drop it;
// until the trimming is done it is held as a byte no source can hold (the
// conversion from UTF-8 refuses both).
constexpr char kHeldBlank = '\x98';
constexpr char kHeldTab = '\0';

std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    if (next == 'n') {
      out += '\n';
    } else if (next == ' ' || next == '\t') {
      out += next == ' ' ? kHeldBlank : kHeldTab;
    } else if (std::string_view("~=#{}:\\").find(next) != std::string_view::npos) {
      out += next;
    } else {
      out += '\\';
      out += next;
    }
  }
  return out;
}

// The text format that opens a text, "[html]" and the like, in lower case.
std::optional<std::string> FormatOf(std::string_view text) {
  if (!text.starts_with('[')) return std::nullopt;
  const std::size_t closing = text.find(']');
  if (closing == std::string_view::npos) return std::nullopt;
  std::string format(text.substr(1, closing - 1));
  std::ranges::transform(format, format.begin(), [](unsigned char c) { return std::tolower(c); });
  if (format != "html" && format != "markdown" && format != "plain" && format != "moodle") return std::nullopt;
  return format;
}

// The weight of "%50%answer": the text between the percent signs when it is
// a number, as GIFT writes weights; nothing otherwise.
std::optional<std::string_view> Weight(std::string_view answer) {
  if (!answer.starts_with('%')) return std::nullopt;
  const std::size_t closing = answer.find('%', 1);
  if (closing == std::string_view::npos || closing == 1) return std::nullopt;
  const std::string_view weight = answer.substr(1, closing - 1);
  const bool numeric = std::ranges::all_of(weight, [](char c) { return IsDigit(c) || c == '.' || c == '-'; });
  return numeric ? std::optional(weight) : std::nullopt;
}

// The escaped blanks and tabs, trimming done, as what they stand for.
std::string Released(std::string text) {
  for (char& c : text) {
    if (c == kHeldBlank) c = ' ';
    if (c == kHeldTab) c = '\t';
  }
  return text;
}

// An option is one line: a line break and the blanks around it become one
// space; blanks and tabs inside a line stay as written.
std::string OneLine(std::string_view text) {
  std::string out;
  const std::string_view trimmed = Trim(text, kSpaces);
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    if (trimmed[i] != '\n') {
      out += trimmed[i];
      continue;
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
    while (i + 1 < trimmed.size() && std::string_view(kSpaces).find(trimmed[i + 1]) != std::string_view::npos) ++i;
    out += ' ';
  }
  return Released(std::move(out));
}

// A question's text: its lines without trailing blanks, joined by LF, and
// no empty line at either end.
std::string TextOf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool first = true;
  ForEachLine(Trim(text, kSpaces), [&](std::string_view line) {
    if (!first) out += '\n';
    first = false;
    out.append(line.substr(0, line.find_last_not_of(" \t") + 1));  // npos + 1 is 0: a blank line
  });
  return Released(std::move(out));
}

// The lines of one question in the source, joined by LF, with the line it
// starts on and where comment lines were left out of it, so that a place in
// the question can name its source line without a table of every line.
struct Block {
  std::string text;
  int firstLine = 0;
  std::vector<std::pair<std::size_t, int>> skipped;  // at an offset, so many lines left out

  int LineAt(std::size_t offset) const {
    // Questions ask in order as they parse: count on from the last answer.
    int line = firstLine - 1 + lines_.LineOf(text, offset);
    for (const auto& [at, lines] : skipped) {
      if (at <= std::min(offset, text.size())) line += lines;
    }
    return line;
  }

 private:
  mutable LineCounter lines_;
};

// One answer between a question's braces, as written.
struct RawAnswer {
  bool markedRight;
  std::string_view body;
  std::size_t at;  // in the block
};

class Reader {
 public:
  explicit Reader(std::string sourceName) : name_(std::move(sourceName)) {}

  // Takes the source over: it becomes the recoded text, so that it is held once.
  QuestionsRead Read(std::string source);

 private:
  // Calls parse(block) for each question's block as soon as it is complete,
  // so that no more than one block is held at a time.
  template <typename Parse>
  void ForEachBlock(std::string_view text, Parse&& parse);
  std::optional<Question> ParseQuestion(const Block& block);
  bool ParseAnswers(const Block& block, std::size_t open, std::string_view answers, Question& question);
  bool IsChoice(int line, std::string_view content);
  std::optional<std::string> ParseOption(const Block& block, const RawAnswer& answer, bool& right);
  bool HasMarker(const Block& block, std::size_t at, std::string_view text);

  // Records an error; false, so that a parse step can end with it.
  bool Error(int line, std::string message) {
    Add(Severity::Error, line, std::move(message));
    return false;
  }
  void Warning(int line, std::string message) { Add(Severity::Warning, line, std::move(message)); }
  void Add(Severity severity, int line, std::string message) {
    problems_.push_back({severity, name_, line, std::move(message), question_, false, false});
  }
  // A question of a type the programs cannot ask.
  bool RefuseType(int line, std::string_view type) {
    return Error(line,
                 "вопрос типа «" + std::string(type) +
                     "» программы задать не могут: они задают вопросы с одним правильным ответом из двух–четырёх");
  }

  std::string name_;
  int question_ = 0;  // the place of the question being read, 0 between questions
  std::vector<Diagnostic> problems_;
};

QuestionsRead Reader::Read(std::string source) {
  std::vector<Refusal> encoding = Utf8ToWindows1251InPlace(source);
  for (Refusal& problem : encoding) Error(problem.line, std::move(problem.why));
  if (!encoding.empty()) return {{}, {}, std::move(problems_)};
  NormaliseLineEnds(source);

  QuestionsRead read;
  int place = 0;
  ForEachBlock(source, [&](const Block& block) {
    question_ = ++place;
    if (std::optional<Question> question = ParseQuestion(block)) {
      read.questions.push_back(std::move(*question));
      read.numbers.push_back(place);
    }
    question_ = 0;
  });
  if (read.questions.size() > kKeyCapacity) {
    question_ = read.numbers[kKeyCapacity];
    Error(read.questions[kKeyCapacity].line,
          "вопросов больше " + std::to_string(kKeyCapacity) + ", а в тесте может быть не больше");
    question_ = 0;
  }
  if (read.questions.empty() && !HasErrors(problems_)) Error(0, "в файле нет ни одного вопроса");
  read.problems = std::move(problems_);
  return read;
}

template <typename Parse>
void Reader::ForEachBlock(std::string_view text, Parse&& parse) {
  std::optional<Block> current;
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    const std::string_view trimmed = Trim(line, kBlanks);
    if (trimmed.starts_with("//")) {  // a comment, wherever it stands
      if (current) {
        if (current->skipped.empty() || current->skipped.back().first != current->text.size()) {
          current->skipped.emplace_back(current->text.size(), 0);
        }
        ++current->skipped.back().second;
      }
      continue;
    }
    if (!current) {
      if (trimmed.empty()) continue;
      if (trimmed.starts_with("$CATEGORY:")) {
        Warning(number, "строка $CATEGORY пропущена: у теста нет категорий");
        continue;
      }
      current.emplace();
      current->firstLine = number;
    } else if (trimmed.empty()) {  // a blank line ends a question, as in every GIFT reader
      parse(*current);
      current.reset();
      continue;
    }
    current->text.append(line).append("\n");
  }
  if (current) parse(*current);
}

bool Reader::HasMarker(const Block& block, std::size_t at, std::string_view text) {
  // Only "Вопрос№" and a digit (or a minus and a digit) ends a question's
  // piece; the word alone is text like any other.
  if (!ContainsMarker(text)) return false;
  Error(block.LineAt(at), "в тексте есть «Вопрос№»: программы примут его за начало вопроса");
  return true;
}

std::optional<Question> Reader::ParseQuestion(const Block& block) {
  const std::string_view text = block.text;
  std::size_t at = text.find_first_not_of(kSpaces);
  Question question;
  question.line = block.LineAt(at);
  if (text.substr(at).starts_with("::")) {
    const std::size_t closing = FindUnescapedPair(text, "::", at + 2);
    if (closing == std::string_view::npos) {
      Error(question.line, "название вопроса не закрыто знаками «::»");
      return std::nullopt;
    }
    at = std::min(text.find_first_not_of(kSpaces, closing + 2), text.size());
  }
  if (const std::optional<std::string> format = FormatOf(text.substr(at))) {
    if (*format == "html" || *format == "markdown") {
      Error(block.LineAt(at), "текст в формате [" + *format +
                                  "] программы показать не могут: они показывают простой текст, пишите [plain]");
      return std::nullopt;
    }
    at = std::min(text.find_first_not_of(kSpaces, at + format->size() + 2), text.size());
  }
  const std::size_t open = FindUnescaped(text, "{", at);
  if (open == std::string_view::npos) {
    RefuseType(question.line, "описание (текст без ответов в фигурных скобках)");
    return std::nullopt;
  }
  const std::size_t close = FindUnescaped(text, "}", open + 1);
  if (close == std::string_view::npos) {
    Error(block.LineAt(open), "нет закрывающей скобки «}» у ответов");
    return std::nullopt;
  }
  if (const std::string_view after = Trim(text.substr(close + 1), kSpaces); !after.empty()) {
    // Text on a later line that has answers of its own is the next question.
    const bool onALaterLine =
        text.substr(close + 1, after.data() - text.data() - close - 1).find('\n') != std::string_view::npos;
    if (onALaterLine && FindUnescaped(after, "{") != std::string_view::npos) {
      const std::size_t next = static_cast<std::size_t>(after.data() - text.data());
      Error(block.LineAt(next), "здесь начинается следующий вопрос: между вопросами нужна пустая строка");
      return std::nullopt;
    }
    RefuseType(block.LineAt(close), "с пропущенным словом (текст после ответов)");
    return std::nullopt;
  }
  const std::string body = Unescape(text.substr(at, open - at));
  question.text = TextOf(body);
  if (question.text.empty()) {
    Error(question.line, "у вопроса нет текста");
    return std::nullopt;
  }
  if (HasMarker(block, at, body)) return std::nullopt;
  if (!ParseAnswers(block, open, text.substr(open + 1, close - open - 1), question)) return std::nullopt;
  return question;
}

// The answers of a choice, each after its "=" or "~"; `at` is where the
// content starts in the block.
std::vector<RawAnswer> SplitAnswers(std::string_view content, std::size_t at) {
  std::vector<RawAnswer> raw;
  for (std::size_t i = 0; i < content.size();) {
    const std::size_t next = std::min(FindUnescaped(content, "=~", i + 1), content.size());
    raw.push_back({content[i] == '=', content.substr(i + 1, next - i - 1), at + i});
    i = next;
  }
  return raw;
}

bool Reader::ParseAnswers(const Block& block, std::size_t open, std::string_view answers, Question& question) {
  const int line = block.LineAt(open);
  const std::size_t first = answers.find_first_not_of(kSpaces);
  if (first == std::string_view::npos) return RefuseType(line, "эссе (пустые фигурные скобки)");
  const std::string_view content = answers.substr(first);
  if (!IsChoice(line, content)) return false;
  const std::vector<RawAnswer> raw = SplitAnswers(content, open + 1 + first);
  // Without a wrong answer it is no choice: pairs "a -> b" make a matching
  // question, plain answers a short-answer one.
  if (std::ranges::all_of(raw, &RawAnswer::markedRight)) {
    const bool pairs = std::ranges::any_of(
        raw, [](const RawAnswer& a) { return FindUnescapedPair(a.body, "->") != std::string_view::npos; });
    return RefuseType(line, pairs ? "на соответствие" : "короткий ответ");
  }
  int rights = 0;
  for (const RawAnswer& answer : raw) {
    bool right = answer.markedRight;
    std::optional<std::string> option = ParseOption(block, answer, right);
    if (!option) return false;
    if (right) {
      question.right = static_cast<int>(question.options.size());
      ++rights;
    }
    question.options.push_back(std::move(*option));
  }
  if (rights == 0) return Error(line, "нет правильного ответа: отметьте его знаком «=»");
  if (rights > 1) return RefuseType(line, "с несколькими правильными ответами");
  const int count = static_cast<int>(question.options.size());
  if (count > kMostOptions) {
    return Error(
        line, "вариантов ответа " + std::to_string(count) + ", а программы показывают не больше четырёх: а, б, в, г");
  }
  if (count < kFewestOptions) return Error(line, "вариант ответа только один, а нужно от двух до четырёх");
  return true;
}

// Whether the braces' content asks a choice; the other types GIFT writes
// (numeric, true/false, short answer) are refused by name.
bool Reader::IsChoice(int line, std::string_view content) {
  if (content.front() == '#') return RefuseType(line, "числовой");
  std::string head(Trim(content.substr(0, FindUnescaped(content, "#")), kSpaces));
  std::ranges::transform(head, head.begin(), [](unsigned char c) { return std::toupper(c); });
  if (head == "T" || head == "F" || head == "TRUE" || head == "FALSE") return RefuseType(line, "верно/неверно");
  if (content.front() != '=' && content.front() != '~') {
    // "{Москва}": Moodle takes a lone answer for the one right short answer.
    if (FindUnescaped(content, "=~") == std::string_view::npos) return RefuseType(line, "короткий ответ");
    return Error(line, "каждый ответ начинается со знака «=» (правильный) или «~» (неправильный)");
  }
  return true;
}

// One answer as an option: its weight (which may make it right or wrong),
// its text format and its feedback taken off; nothing, with the error
// recorded, where the programs cannot show it.
std::optional<std::string> Reader::ParseOption(const Block& block, const RawAnswer& answer, bool& right) {
  std::string_view body = TrimEscaped(answer.body);
  if (const std::optional<std::string_view> weight = Weight(body); weight && *weight == "0") {
    right = false;  // no share of the mark: a wrong answer, as "~" is
    body = body.substr(weight->size() + 2);
  } else if (weight) {
    if (*weight != "100") {
      Error(block.LineAt(answer.at), "ответ с весом «%" + std::string(*weight) +
                                         "%»: вопросы с весами ответов программы задать не могут, у них "
                                         "один правильный ответ");
      return std::nullopt;
    }
    right = true;
    body = body.substr(weight->size() + 2);
  }
  if (const std::optional<std::string> format = FormatOf(body)) {
    if (*format == "html" || *format == "markdown") {
      Error(block.LineAt(answer.at),
            "вариант в формате [" + *format + "] программы показать не могут: они показывают простой текст");
      return std::nullopt;
    }
    if (*format == "plain" || *format == "moodle") body = TrimEscaped(body.substr(format->size() + 2));
  }
  if (const std::size_t feedback = FindUnescaped(body, "#"); feedback != std::string_view::npos) {
    if (!Trim(body.substr(feedback + 1), " \t\n#").empty()) {
      const std::size_t inBlock = answer.at + 1 + static_cast<std::size_t>(body.data() - answer.body.data());
      Warning(block.LineAt(inBlock + feedback), "отзыв после «#» пропущен: программы отзывов не показывают");
    }
    body = body.substr(0, feedback);
  }
  std::string option = OneLine(Unescape(body));
  if (option.empty()) {
    Error(block.LineAt(answer.at), "пустой вариант ответа");
    return std::nullopt;
  }
  if (HasMarker(block, answer.at, option)) return std::nullopt;
  return option;
}

}  // namespace

void NormaliseLineEnds(std::string& text) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      text[kept++] = text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      text[kept++] = '\n';
    }
  }
  text.resize(kept);
}

bool GiftTakesForEmpty(std::string_view line) { return Trim(line, kBlanks).empty(); }

bool GiftTakesForComment(std::string_view line) { return Trim(line, kBlanks).starts_with("//"); }

QuestionsRead ReadGift(std::string source, const std::string& sourceName) {
  return Reader(sourceName).Read(std::move(source));
}

}  // namespace quiz::authoring
