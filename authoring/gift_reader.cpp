#include "gift_reader.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "encoding.h"
#include "markers.h"
#include "question_text.h"
#include "quiz_state.h"
#include "windows1251.h"

namespace quiz::authoring {
namespace {

constexpr std::string_view kSpaces = " \t\n";

std::string_view Trim(std::string_view text, std::string_view spaces = kSpaces) {
  const std::size_t first = text.find_first_not_of(spaces);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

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

std::string NormaliseLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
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

// The weight of "%50%answer": the text between the percent signs when it is
// a number, as GIFT writes weights; nothing otherwise.
std::optional<std::string_view> Weight(std::string_view answer) {
  if (!answer.starts_with('%')) return std::nullopt;
  const std::size_t closing = answer.find('%', 1);
  if (closing == std::string_view::npos || closing == 1) return std::nullopt;
  const std::string_view weight = answer.substr(1, closing - 1);
  const bool numeric =
      std::ranges::all_of(weight, [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; });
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
  const std::string_view trimmed = Trim(text);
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

// A question's text as lines without trailing blanks and without empty
// lines at either end.
std::vector<std::string> TextLines(std::string_view text) {
  std::vector<std::string> lines;
  const std::string_view trimmed = Trim(text);
  if (trimmed.empty()) return lines;
  for (std::size_t start = 0; start <= trimmed.size();) {
    const std::size_t end = std::min(trimmed.find('\n', start), trimmed.size());
    const std::string_view line = trimmed.substr(start, end - start);
    lines.push_back(Released(std::string(line.substr(0, line.find_last_not_of(" \t") + 1))));  // npos + 1 is 0
    start = end + 1;
  }
  return lines;
}

// The lines of one question in the source, joined by LF, with where each
// line starts, so that a place in the question can name its source line.
struct Block {
  std::string text;
  std::vector<std::size_t> starts;
  std::vector<int> numbers;

  int LineAt(std::size_t offset) const {
    const auto after = std::ranges::upper_bound(starts, offset);
    return numbers[static_cast<std::size_t>(std::max<std::ptrdiff_t>(after - starts.begin() - 1, 0))];
  }
};

class Reader {
 public:
  explicit Reader(std::string sourceName) : name_(std::move(sourceName)) {}

  GiftRead Read(std::string_view source);

 private:
  std::vector<Block> SplitIntoBlocks(std::string_view text);
  std::optional<Question> ParseQuestion(const Block& block);
  bool ParseAnswers(const Block& block, std::size_t open, std::string_view answers, Question& question);
  bool HasMarker(const Block& block, std::size_t at, std::string_view text);

  // Records an error; false, so that a parse step can end with it.
  bool Error(int line, std::string message) {
    problems_.push_back({Severity::Error, name_, line, std::move(message)});
    return false;
  }
  void Warning(int line, std::string message) {
    problems_.push_back({Severity::Warning, name_, line, std::move(message)});
  }
  // A question of a type the programs cannot ask.
  bool RefuseType(int line, std::string_view type) {
    return Error(line,
                 "вопрос типа «" + std::string(type) +
                     "» программы задать не могут: они задают вопросы с одним правильным ответом из двух–четырёх");
  }

  std::string name_;
  std::vector<Diagnostic> problems_;
};

GiftRead Reader::Read(std::string_view source) {
  Recoded recoded = Utf8ToWindows1251(NormaliseLineEnds(source));
  for (EncodingProblem& problem : recoded.problems) Error(problem.line, std::move(problem.message));
  if (!recoded.problems.empty()) return {{}, std::move(problems_)};

  GiftRead read;
  for (const Block& block : SplitIntoBlocks(recoded.bytes)) {
    if (std::optional<Question> question = ParseQuestion(block)) read.questions.push_back(std::move(*question));
  }
  if (read.questions.size() > kKeyCapacity) {
    Error(read.questions[kKeyCapacity].line,
          "вопросов больше " + std::to_string(kKeyCapacity) + ", а в тесте может быть не больше");
  }
  if (read.questions.empty() && !HasErrors(problems_)) Error(0, "в файле нет ни одного вопроса");
  if (HasErrors(problems_)) read.questions.clear();
  read.problems = std::move(problems_);
  return read;
}

std::vector<Block> Reader::SplitIntoBlocks(std::string_view text) {
  std::vector<Block> blocks;
  std::optional<Block> current;
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    const std::string_view trimmed = Trim(line);
    if (trimmed.starts_with("//")) continue;  // a comment, wherever it stands
    if (!current) {
      if (trimmed.empty()) continue;
      if (trimmed.starts_with("$CATEGORY:")) {
        Warning(number, "строка $CATEGORY пропущена: у теста нет категорий");
        continue;
      }
      current.emplace();
    } else if (trimmed.empty()) {  // a blank line ends a question, as in every GIFT reader
      blocks.push_back(std::move(*current));
      current.reset();
      continue;
    }
    current->starts.push_back(current->text.size());
    current->numbers.push_back(number);
    current->text.append(line).append("\n");
  }
  if (current) blocks.push_back(std::move(*current));
  return blocks;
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
  if (text.substr(at).starts_with("[")) {
    const std::size_t closing = text.find(']', at);
    std::string format(text.substr(at + 1, closing == std::string_view::npos ? 0 : closing - at - 1));
    std::ranges::transform(format, format.begin(), [](unsigned char c) { return std::tolower(c); });
    if (format == "html" || format == "markdown") {
      Error(block.LineAt(at), "текст в формате [" + format +
                                  "] программы показать не могут: они показывают простой текст, пишите [plain]");
      return std::nullopt;
    }
    if (format == "plain" || format == "moodle")
      at = std::min(text.find_first_not_of(kSpaces, closing + 1), text.size());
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
  if (!Trim(text.substr(close + 1)).empty()) {
    RefuseType(block.LineAt(close), "с пропущенным словом (текст после ответов)");
    return std::nullopt;
  }
  const std::string body = Unescape(text.substr(at, open - at));
  question.text = TextLines(body);
  if (question.text.empty()) {
    Error(question.line, "у вопроса нет текста");
    return std::nullopt;
  }
  if (HasMarker(block, at, body)) return std::nullopt;
  if (!ParseAnswers(block, open, text.substr(open + 1, close - open - 1), question)) return std::nullopt;
  return question;
}

bool Reader::ParseAnswers(const Block& block, std::size_t open, std::string_view answers, Question& question) {
  const int line = block.LineAt(open);
  const std::size_t first = answers.find_first_not_of(kSpaces);
  if (first == std::string_view::npos) return RefuseType(line, "эссе (пустые фигурные скобки)");
  const std::string_view content = answers.substr(first);
  if (content.front() == '#') return RefuseType(line, "числовой");
  std::string head(Trim(content.substr(0, FindUnescaped(content, "#"))));
  std::ranges::transform(head, head.begin(), [](unsigned char c) { return std::toupper(c); });
  if (head == "T" || head == "F" || head == "TRUE" || head == "FALSE") return RefuseType(line, "верно/неверно");
  if (content.front() != '=' && content.front() != '~') {
    return Error(line, "каждый ответ начинается со знака «=» (правильный) или «~» (неправильный)");
  }
  struct RawAnswer {
    bool markedRight;
    std::string_view body;
    std::size_t at;  // in the block
  };
  std::vector<RawAnswer> raw;
  for (std::size_t i = 0; i < content.size();) {
    const std::size_t next = std::min(FindUnescaped(content, "=~", i + 1), content.size());
    raw.push_back({content[i] == '=', content.substr(i + 1, next - i - 1), open + 1 + first + i});
    i = next;
  }
  // Without a wrong answer it is no choice: pairs "a -> b" make a matching
  // question, plain answers a short-answer one.
  if (std::ranges::all_of(raw, &RawAnswer::markedRight)) {
    const bool pairs = std::ranges::any_of(
        raw, [](const RawAnswer& a) { return FindUnescapedPair(a.body, "->") != std::string_view::npos; });
    return RefuseType(line, pairs ? "на соответствие" : "короткий ответ");
  }

  int rights = 0;
  for (const RawAnswer& answer : raw) {
    std::string_view body = TrimEscaped(answer.body);
    bool right = answer.markedRight;
    if (const std::optional<std::string_view> weight = Weight(body); weight && *weight == "0") {
      right = false;  // no share of the mark: a wrong answer, as "~" is
      body = body.substr(weight->size() + 2);
    } else if (weight) {
      if (*weight != "100") {
        return Error(block.LineAt(answer.at), "ответ с весом «%" + std::string(*weight) +
                                                  "%»: вопросы с весами ответов программы задать не могут, у них "
                                                  "один правильный ответ");
      }
      right = true;
      body = body.substr(weight->size() + 2);
    }
    if (const std::size_t feedback = FindUnescaped(body, "#"); feedback != std::string_view::npos) {
      if (!Trim(body.substr(feedback + 1), " \t\n#").empty()) {
        const std::size_t inBlock = answer.at + 1 + static_cast<std::size_t>(body.data() - answer.body.data());
        Warning(block.LineAt(inBlock + feedback), "отзыв после «#» пропущен: программы отзывов не показывают");
      }
      body = body.substr(0, feedback);
    }
    std::string option = OneLine(Unescape(body));
    if (option.empty()) return Error(block.LineAt(answer.at), "пустой вариант ответа");
    if (HasMarker(block, answer.at, option)) return false;
    if (right) {
      question.right = static_cast<int>(question.options.size());
      ++rights;
    }
    question.options.push_back(std::move(option));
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

}  // namespace

GiftRead ReadGift(std::string_view source, const std::string& sourceName) { return Reader(sourceName).Read(source); }

}  // namespace quiz::authoring
