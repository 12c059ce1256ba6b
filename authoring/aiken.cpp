// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/aiken.h"

#include <algorithm>
#include <cctype>

#include "authoring/encoding.h"
#include "authoring/gift_answers.h"
#include "authoring/gift_reader.h"
#include "authoring/lines.h"
#include "authoring/markers.h"
#include "authoring/test_pair.h"
#include "engine/quiz_state.h"

namespace quiz::authoring {
namespace {

enum class Alphabet { Latin, Cyrillic };

// "Волга Б) Дунай" (Windows-1251): an option holding the second option's
// label after a blank, as options typed on one line read.
bool HoldsSecondOption(std::string_view option) {
  for (const std::string_view label : {" \xC1)", " \xE1)", " B)", " b)", " \xC1.", " \xE1.", " B.", " b."}) {
    if (option.find(label) != std::string_view::npos) return true;
  }
  return false;
}

// An option's letter: its place and its alphabet, which look-alikes (Latin
// B and Cyrillic В) tell apart though a reader's eye does not.
struct Letter {
  int place;
  Alphabet alphabet;
};

// A letter in Windows-1251: Latin A-E and Cyrillic А-Д, in either case (the
// fifth only to say that there is one too many); nothing for any other byte.
std::optional<Letter> LetterOf(char letter) {
  const auto byte = static_cast<unsigned char>(letter);
  if (byte >= 'A' && byte <= 'E') return Letter{byte - 'A', Alphabet::Latin};
  if (byte >= 'a' && byte <= 'e') return Letter{byte - 'a', Alphabet::Latin};
  if (byte >= 0xC0 && byte <= 0xC4) return Letter{byte - 0xC0, Alphabet::Cyrillic};  // А Б В Г Д
  if (byte >= 0xE0 && byte <= 0xE4) return Letter{byte - 0xE0, Alphabet::Cyrillic};  // а б в г д
  return std::nullopt;
}

// "латинская", "латинской", "латинскими": the alphabet's adjective, as a
// message needs it.
std::string AlphabetWord(Alphabet alphabet, std::string_view ending) {
  return (alphabet == Alphabet::Latin ? "латинск" : "кириллическ") + std::string(ending);
}

// Lower case for ASCII and for the Russian letters of Windows-1251.
char Lower(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0xC0 && byte <= 0xDF) return static_cast<char>(byte + 0x20);
  return static_cast<char>(std::tolower(byte));
}

bool StartsWithAnyCase(std::string_view text, std::string_view lowerPrefix) {
  if (text.size() < lowerPrefix.size()) return false;
  for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
    if (Lower(text[i]) != lowerPrefix[i]) return false;
  }
  return true;
}

// How an option's place is named in a message: the first in either
// alphabet, a later one in the alphabet of the first.
std::string PlaceName(int place, std::optional<Alphabet> alphabet) {
  static const char* const kLatin[] = {"«A)»", "«B)»", "«C)»", "«D)»"};
  static const char* const kCyrillic[] = {"«А)»", "«Б)»", "«В)»", "«Г)»"};
  const auto index = static_cast<std::size_t>(place);
  if (!alphabet) return std::string(kCyrillic[index]) + " или " + kLatin[index];
  return (*alphabet == Alphabet::Latin ? kLatin : kCyrillic)[index];
}

struct OptionLine {
  Letter letter;
  std::string_view text;
};

// "A) text", "б. text": the letter, ")" or ".", a blank, and a text.
std::optional<OptionLine> OptionOf(std::string_view line) {
  line = TrimLeft(line);
  if (line.size() < 4 || (line[1] != ')' && line[1] != '.')) return std::nullopt;
  const std::optional<Letter> letter = LetterOf(line[0]);
  if (!letter || (line[2] != ' ' && line[2] != '\t')) return std::nullopt;
  const std::string_view text = Trim(line.substr(3));
  if (text.empty()) return std::nullopt;
  return OptionLine{*letter, text};
}

struct AnswerLine {
  std::string_view written;      // as written, to name it in a message
  std::optional<Letter> letter;  // nothing when it is no letter
};

// "ANSWER: B" or "ОТВЕТ: Б", the keyword in any case.
std::optional<AnswerLine> AnswerOf(std::string_view line) {
  line = TrimLeft(line);
  static const std::string kRussian = Utf8ToWindows1251("ответ:").bytes;
  std::size_t keyword = 0;
  if (StartsWithAnyCase(line, "answer:")) keyword = 7;
  if (StartsWithAnyCase(line, kRussian)) keyword = kRussian.size();
  if (keyword == 0) return std::nullopt;
  const std::string_view letter = Trim(line.substr(keyword));
  return AnswerLine{letter, letter.size() == 1 ? LetterOf(letter[0]) : std::nullopt};
}

bool IsBlankLine(std::string_view line) { return Trim(line).empty(); }

class AikenReader {
 public:
  explicit AikenReader(std::string name) : name_(std::move(name)) {}

  QuestionsRead Read(std::string source);

 private:
  enum class State { Between, Text, Options, Skipping };

  void Line(std::string_view line, int number);
  void AddOption(const OptionLine& option, std::string_view line, int number);
  void Finish(const AnswerLine& answer, int number);
  // Every refusal is of the question being read.
  void Refuse(int line, std::string message) {
    problems_.push_back({Severity::Error, name_, line, std::move(message), place_, false, false});
    state_ = State::Skipping;
  }
  bool HasMarker(std::string_view text, int line) {
    if (!ContainsMarker(text)) return false;
    Refuse(line, "в тексте есть «Вопрос№»: программы примут его за начало вопроса");
    return true;
  }

  std::string name_;
  State state_ = State::Between;
  Question current_;
  int place_ = 0;                               // the current question's place among the source's, from 1
  Alphabet optionsAlphabet_ = Alphabet::Latin;  // that of the current question's first option
  std::vector<Question> questions_;
  std::vector<int> numbers_;
  std::vector<Diagnostic> problems_;
};

QuestionsRead AikenReader::Read(std::string source) {
  std::vector<Refusal> encoding = Utf8ToWindows1251InPlace(source);
  for (Refusal& problem : encoding) problems_.push_back(DiagnosticOf(name_, std::move(problem)));
  if (!encoding.empty()) return {{}, {}, std::move(problems_)};
  // A lone CR ends a line as CR LF and LF do: kept inside a line, it would
  // be a line break once the pair is loaded.
  NormaliseLineEnds(source);
  int number = 0;
  for (std::size_t start = 0; start < source.size();) {
    const std::size_t end = std::min(source.find('\n', start), source.size());
    const std::string_view line = std::string_view(source).substr(start, end - start);
    start = end + 1;
    Line(line, ++number);
  }
  if (state_ == State::Text || state_ == State::Options) {
    Refuse(current_.line, "у вопроса нет строки ответа «ОТВЕТ: буква» (или «ANSWER: letter»)");
  }
  QuestionsRead read;
  if (questions_.size() > kKeyCapacity) {
    problems_.push_back({Severity::Error, name_, questions_[kKeyCapacity].line,
                         "вопросов больше " + std::to_string(kKeyCapacity) + ", а в тесте может быть не больше",
                         numbers_[kKeyCapacity], false, false});
  }
  if (questions_.empty() && !HasErrors(problems_))
    problems_.push_back({Severity::Error, name_, 0, "в файле нет ни одного вопроса"});
  read.questions = std::move(questions_);
  read.numbers = std::move(numbers_);
  read.problems = std::move(problems_);
  return read;
}

void AikenReader::Line(std::string_view line, int number) {
  if (IsBlankLine(line)) {
    if (state_ == State::Text || state_ == State::Options) {
      Refuse(current_.line, "у вопроса нет строки ответа «ОТВЕТ: буква» (или «ANSWER: letter»)");
    }
    state_ = State::Between;
    return;
  }
  switch (state_) {
    case State::Skipping:
      return;
    case State::Between:
      // The first line is the question's text, whatever it looks like.
      current_ = Question{};
      current_.line = number;
      ++place_;
      current_.text = std::string(Trim(line));
      state_ = State::Text;
      HasMarker(line, number);
      return;
    case State::Text:
    case State::Options:
      break;
  }
  if (const std::optional<AnswerLine> answer = AnswerOf(line)) return Finish(*answer, number);
  if (const std::optional<OptionLine> option = OptionOf(line)) return AddOption(*option, line, number);
  if (state_ == State::Options) {
    return Refuse(number, "строка не вариант ответа и не строка ответа: после вариантов идёт «ОТВЕТ: буква»");
  }
  if (HasMarker(line, number)) return;
  current_.text += '\n';
  current_.text.append(TrimRight(line));
}

void AikenReader::AddOption(const OptionLine& option, std::string_view line, int number) {
  const int expected = static_cast<int>(current_.options.size());
  const std::string written = Windows1251ToUtf8(line.substr(line.find_first_not_of(kBlanks), 1));
  if (expected == 0) optionsAlphabet_ = option.letter.alphabet;
  if (option.letter.alphabet != optionsAlphabet_) {
    return Refuse(number, "буква варианта «" + written + "» — " + AlphabetWord(option.letter.alphabet, "ая") +
                              ", а первый вариант помечен " + AlphabetWord(optionsAlphabet_, "ой") + " буквой");
  }
  if (expected == kMostOptions) {
    return Refuse(number, "пятый вариант: программы показывают не больше четырёх, а, б, в, г");
  }
  if (option.letter.place != expected) {
    return Refuse(number, "вариант «" + written + "» не по порядку: здесь ждётся " +
                              std::string(expected == 0 ? "первый" : "следующий") + " вариант, " +
                              PlaceName(expected, expected == 0 ? std::nullopt : std::optional(optionsAlphabet_)));
  }
  if (HasMarker(option.text, number)) return;
  current_.options.emplace_back(option.text);
  state_ = State::Options;
}

void AikenReader::Finish(const AnswerLine& answer, int number) {
  const int options = static_cast<int>(current_.options.size());
  if (options == 0) {
    return Refuse(number,
                  "варианты ответа не найдены: ожидаются строки «А) …» — «Г) …» (или «A) …» — «D) …», с точкой "
                  "вместо скобки, буквы в любом регистре)");
  }
  if (options == 1 && HoldsSecondOption(current_.options.front())) {
    return Refuse(number,
                  "варианты записаны в одной строке: поставьте каждый вариант, «А)» … «Г)», на отдельную строку");
  }
  if (options < kFewestOptions) {
    return Refuse(number, "вариантов ответа " + std::to_string(options) + ", а нужно от двух до четырёх");
  }
  const std::string written = Windows1251ToUtf8(answer.written);
  // Latin B and Cyrillic В look the same and name different options.
  if (answer.letter && answer.letter->alphabet != optionsAlphabet_) {
    return Refuse(number, "буква ответа «" + written + "» — " + AlphabetWord(answer.letter->alphabet, "ая") +
                              ", а варианты помечены " + AlphabetWord(optionsAlphabet_, "ими") + " буквами");
  }
  if (!answer.letter || answer.letter->place >= options) {
    return Refuse(number, "ответ «" + written + "» не называет ни одного из " + std::to_string(options) + " вариантов");
  }
  current_.right = answer.letter->place;
  questions_.push_back(std::move(current_));
  numbers_.push_back(place_);
  state_ = State::Between;
}

// Whether Aiken can hold the question so that reading it gives it back.
bool AikenHolds(const Question& question) {
  bool holds = !question.text.empty() && Trim(question.text.substr(0, question.text.find('\n'))) ==
                                             question.text.substr(0, question.text.find('\n'));
  bool first = true;
  ForEachLine(question.text, [&](std::string_view line) {
    if (!first) holds &= !IsBlankLine(line) && TrimRight(line) == line && !OptionOf(line) && !AnswerOf(line);
    first = false;
  });
  for (const std::string& option : question.options) holds &= !option.empty() && Trim(option) == option;
  return holds;
}

}  // namespace

bool LooksLikeAiken(std::string_view utf8) {
  if (HasGiftAnswers(utf8)) return false;
  // Lines end at CR or LF alike, as the reader takes them.
  for (std::size_t start = 0; start < utf8.size();) {
    const std::size_t end = std::min(utf8.find_first_of("\r\n", start), utf8.size());
    const std::string_view line = utf8.substr(start, end - start);
    const std::string_view trimmed = TrimLeft(line, " \t");
    if (StartsWithAnyCase(trimmed, "answer:") || trimmed.starts_with("ОТВЕТ:") || trimmed.starts_with("Ответ:") ||
        trimmed.starts_with("ответ:")) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

QuestionsRead ReadAiken(std::string source, const std::string& sourceName) {
  return AikenReader(sourceName).Read(std::move(source));
}

AikenWritten WriteAiken(std::span<const Question> questions) {
  AikenWritten written;
  std::string text;
  for (std::size_t n = 0; n < questions.size(); ++n) {
    const Question& question = questions[n];
    if (!AikenHolds(question)) {
      written.refused = Refusal{0, static_cast<int>(n) + 1,
                                "пустая строка в тексте, строка текста, похожая на вариант или ответ, или пробелы по "
                                "краям варианта"};
      return written;
    }
    if (n > 0) text += '\n';
    text += question.text + '\n';
    // Capitals, as Russian teachers write them: А Б В Г.
    const auto capital = [](int place) { return static_cast<char>(static_cast<unsigned char>(0xC0 + place)); };
    for (std::size_t i = 0; i < question.options.size(); ++i) {
      text.append(1, capital(static_cast<int>(i))).append(") ").append(question.options[i]).append("\n");
    }
    text += Utf8ToWindows1251("ОТВЕТ: ").bytes + capital(question.right) + '\n';
  }
  written.text = Windows1251ToUtf8(text);
  return written;
}

}  // namespace quiz::authoring
