// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's tool on inputs the fuzzer chooses. The first byte picks:
// even, a GIFT source, which must either be refused or make a pair that
// checks clean and comes back through export and make unchanged; 3 modulo
// 4, questions of any bytes made into a pair as make lays it out, which
// must come back through export and make byte for byte; 1 modulo 8, an
// Aiken source, which must either be refused or make a pair that checks
// clean, whose right letters are those the source's letters mean in one
// alphabet, and which comes back unchanged through a GIFT export and make,
// and through an Aiken one unless the export names a question Aiken cannot
// hold; otherwise a key's letters on the first line and a question text
// after it, which the check and the export must take without fault.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/aiken.h"
#include "authoring/check.h"
#include "authoring/encoding.h"
#include "authoring/gift_reader.h"
#include "authoring/gift_writer.h"
#include "authoring/markers.h"
#include "authoring/test_pair.h"
#include "engine/quiz_state.h"
#include "engine/short_text.h"
#include "files/question_text_file.h"
#include "tests/fuzz/invariants.h"

namespace {

using namespace quiz::authoring;

// Questions as a test holds them: where they stood in a source is no part of it.
bool SameQuestions(std::vector<Question> a, std::vector<Question> b) {
  for (auto* questions : {&a, &b}) {
    for (Question& question : *questions) question.line = 0;
  }
  return a == b;
}

void ComesBackAsGift(const TestPair& pair, const std::vector<Question>& made);

// Each question given is numbered by its place, in order, and every problem
// names a question of the source or none.
void NumberedInOrder(const QuestionsRead& read) {
  QUIZ_FUZZ_CHECK(read.numbers.size() == read.questions.size());
  QUIZ_FUZZ_CHECK(std::ranges::adjacent_find(read.numbers, std::greater_equal<>()) == read.numbers.end());
  QUIZ_FUZZ_CHECK(read.numbers.empty() || read.numbers.front() >= 1);
  for (const Diagnostic& problem : read.problems) {
    QUIZ_FUZZ_CHECK(problem.question >= 0);
    // A question with an error is never one given.
    if (problem.severity == Severity::Error && problem.question > 0) {
      QUIZ_FUZZ_CHECK(std::ranges::count(read.numbers, problem.question) == 0);
    }
  }
}

// The questions a source gives beside its errors read as cleanly as those
// of a source without any: a pair of them checks clean and comes back.
void GivenBesideErrorsAreClean(const QuestionsRead& read) {
  if (read.questions.empty() || read.questions.size() > quiz::kKeyCapacity) return;
  const TestPair pair = MakePair(read.questions);
  QUIZ_FUZZ_CHECK(!HasErrors(CheckTest(TestOf("t.key", pair.key, pair.key.size(), pair.text))));
  ComesBackAsGift(pair, read.questions);
}

// A source with an error makes no pair; one read makes a pair that checks clean.
std::optional<TestPair> MadeAndChecked(const QuestionsRead& read) {
  NumberedInOrder(read);
  if (HasErrors(read.problems)) {
    GivenBesideErrorsAreClean(read);
    return std::nullopt;
  }
  TestPair pair = MakePair(read.questions);
  QUIZ_FUZZ_CHECK(!HasErrors(CheckTest(TestOf("t.key", pair.key, pair.key.size(), pair.text))));
  return pair;
}

// A pair made from a source comes back through export and make as the
// questions it was made of.
void ComesBackAsGift(const TestPair& pair, const std::vector<Question>& made) {
  const int count = static_cast<int>(made.size());
  const std::vector<Question> exported = QuestionsOfPair(pair.key, quiz::files::LoadedText(pair.text), count);
  QUIZ_FUZZ_CHECK(SameQuestions(exported, made));
  const QuestionsRead again = ReadGift(WriteGift(exported), "back.gift");
  QUIZ_FUZZ_CHECK(!HasErrors(again.problems));
  QUIZ_FUZZ_CHECK(SameQuestions(again.questions, made));
}

void MakeCheckExportMake(std::string_view source) {
  const QuestionsRead read = ReadGift(std::string(source), "bank.gift");
  const std::optional<TestPair> made = MadeAndChecked(read);
  if (made) ComesBackAsGift(*made, read.questions);
}

void CheckAndExport(std::string_view input) {
  const std::size_t end = std::min(input.find('\n'), input.size());
  std::string key;
  for (const char code : input.substr(0, end)) {
    std::string record(quiz::ShortText::kSlotSize, '\0');
    const int letter = static_cast<unsigned char>(code) % 5;
    record[0] = 1;
    record[1] = letter < 4 ? OptionLetter(letter) : code;
    key += record;
  }
  const LoadedTest test = TestOf("t.key", key, key.size(), std::string(input.substr(std::min(end + 1, input.size()))));
  if (HasErrors(CheckTest(test))) return;
  const auto count = static_cast<int>(key.size() / quiz::ShortText::kSlotSize);
  const std::vector<Question> questions = QuestionsOfPair(key, *test.loadedText, count);
  QUIZ_FUZZ_CHECK(static_cast<int>(questions.size()) == count);
  for (const Question& question : questions) {
    QUIZ_FUZZ_CHECK(!question.text.empty());
    QUIZ_FUZZ_CHECK(question.right >= 0 && question.right < static_cast<int>(question.options.size()));
  }
  // Whatever the reader makes of it, reading it must not fail the sanitizers.
  static_cast<void>(ReadGift(WriteGift(questions), "back.gift"));
}

// Questions from the input: each after a 0x02, its lines split at LF, the
// last two to four of them its options. Only what make itself could write
// is kept: no line end, zero byte or undefined byte inside a line, no
// marker, no empty line at either end of the text, no empty option.
std::vector<Question> QuestionsOf(std::string_view input) {
  std::vector<Question> questions;
  for (std::size_t start = 0; start < input.size() && questions.size() < 50;) {
    const std::size_t end = std::min(input.find('\x02', start), input.size());
    const std::string_view part = input.substr(start, end - start);
    start = end + 1;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= part.size();) {
      const std::size_t lineEnd = std::min(part.find('\n', at), part.size());
      lines.emplace_back(part.substr(at, lineEnd - at));
      at = lineEnd + 1;
    }
    const int options = part.empty() ? 2 : 2 + static_cast<unsigned char>(part[0]) % 3;
    if (static_cast<int>(lines.size()) < options + 1) continue;
    Question question;
    for (auto line = lines.begin(); line != lines.end() - options; ++line) {
      question.text += (line == lines.begin() ? "" : "\n") + *line;
    }
    question.options.assign(lines.end() - options, lines.end());
    question.right = part.empty() ? 0 : static_cast<unsigned char>(part.back()) % options;
    const auto makeable = [](const std::string& line) {
      return line.find_first_of(std::string_view("\r\0\x98", 3)) == std::string::npos && !ContainsMarker(line);
    };
    const bool keep = std::all_of(lines.begin(), lines.end(), makeable) && !lines.front().empty() &&
                      !lines[lines.size() - static_cast<std::size_t>(options) - 1].empty() &&
                      std::ranges::none_of(question.options, &std::string::empty);
    if (keep) questions.push_back(std::move(question));
  }
  return questions;
}

void PairComesBack(std::string_view input) {
  const std::vector<Question> questions = QuestionsOf(input);
  if (questions.empty()) return;
  const TestPair pair = MakePair(questions);
  const int count = static_cast<int>(questions.size());
  const std::string gift = WriteGift(QuestionsOfPair(pair.key, quiz::files::LoadedText(pair.text), count));
  const QuestionsRead again = ReadGift(gift, "back.gift");
  QUIZ_FUZZ_CHECK(!HasErrors(again.problems));
  const TestPair back = MakePair(again.questions);
  QUIZ_FUZZ_CHECK(back.key == pair.key);
  QUIZ_FUZZ_CHECK(back.text == pair.text);
}

// The lines of a source as the plain way reads them: Windows-1251, and a
// line ending at CR LF, LF or a lone CR.
std::vector<std::string> LinesOf(std::string_view utf8) {
  const std::string bytes = Utf8ToWindows1251(utf8).bytes;
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += bytes[i];
    }
  }
  return lines;
}

enum class Alphabet { Latin, Cyrillic, Neither };

Alphabet AlphabetOf(char letter) {
  const auto byte = static_cast<unsigned char>(letter);
  if ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z') return Alphabet::Latin;
  return byte >= 0xC0 ? Alphabet::Cyrillic : Alphabet::Neither;
}

// A letter's place in its own alphabet: B and Б the second, В the third.
int PlaceOf(char letter) {
  const auto byte = static_cast<unsigned char>(letter);
  return AlphabetOf(letter) == Alphabet::Latin ? (byte | 0x20) - 'a' : (byte - 0xC0) % 32;
}

// The look-alike rule, from the source's own lines: a question's lines are
// its text, then one line per option, then the answer line, so the letter
// that starts each option line and the one that ends the answer line are
// found without the reader; they are of one alphabet, and the answer's
// place in it is the right letter of the made pair.
void RightLettersAreTheSourcesInOneAlphabet(std::string_view source, const std::vector<Question>& made,
                                            const TestPair& pair) {
  constexpr std::string_view kBlanks = " \t\v\f\xA0";
  const std::vector<std::string> lines = LinesOf(source);
  for (std::size_t n = 0; n < made.size(); ++n) {
    const Question& question = made[n];
    const auto textLines = static_cast<std::size_t>(std::ranges::count(question.text, '\n')) + 1;
    const std::size_t answerAt = static_cast<std::size_t>(question.line) - 1 + textLines + question.options.size();
    QUIZ_FUZZ_CHECK(answerAt < lines.size());
    const std::string& answerLine = lines[answerAt];
    const std::size_t last = answerLine.find_last_not_of(kBlanks);
    QUIZ_FUZZ_CHECK(last != std::string::npos);
    const char answer = answerLine[last];
    QUIZ_FUZZ_CHECK(AlphabetOf(answer) != Alphabet::Neither);
    for (std::size_t i = 1; i <= question.options.size(); ++i) {
      const std::string& optionLine = lines[answerAt - i];
      const std::size_t first = optionLine.find_first_not_of(kBlanks);
      QUIZ_FUZZ_CHECK(first != std::string::npos && AlphabetOf(optionLine[first]) == AlphabetOf(answer));
    }
    QUIZ_FUZZ_CHECK(question.right == PlaceOf(answer));
    QUIZ_FUZZ_CHECK(pair.key[n * quiz::ShortText::kSlotSize + 1] == OptionLetter(PlaceOf(answer)));
  }
}

void AikenMakeCheckExportMake(std::string_view source) {
  const QuestionsRead read = ReadAiken(std::string(source), "bank.txt");
  const std::optional<TestPair> pair = MadeAndChecked(read);
  if (!pair) return;
  RightLettersAreTheSourcesInOneAlphabet(source, read.questions, *pair);
  ComesBackAsGift(*pair, read.questions);
  const int count = static_cast<int>(read.questions.size());
  const AikenWritten written = WriteAiken(QuestionsOfPair(pair->key, quiz::files::LoadedText(pair->text), count));
  if (written.refused) return;
  const QuestionsRead again = ReadAiken(written.text, "back.txt");
  QUIZ_FUZZ_CHECK(!HasErrors(again.problems));
  const TestPair back = MakePair(again.questions);
  QUIZ_FUZZ_CHECK(back.key == pair->key && back.text == pair->text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    MakeCheckExportMake(input);
  } else if (data[0] % 4 == 3) {
    PairComesBack(input);
  } else if (data[0] % 8 == 1) {
    AikenMakeCheckExportMake(input);
  } else {
    CheckAndExport(input);
  }
  return 0;
}
