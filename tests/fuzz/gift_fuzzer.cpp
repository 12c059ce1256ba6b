// The teacher's tool on inputs the fuzzer chooses. The first byte picks:
// even, a GIFT source, which must either be refused or make a pair that
// checks clean and comes back through export and make unchanged; odd, a
// key's letters on the first line and a question text after it, which the
// check and the export must take without fault.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "gift_reader.h"
#include "gift_writer.h"
#include "invariants.h"
#include "question_text_file.h"
#include "short_text.h"
#include "test_pair.h"

namespace {

using namespace quiz::authoring;

// Questions as a test holds them: where they stood in a source is no part of it.
bool SameQuestions(std::vector<Question> a, std::vector<Question> b) {
  for (auto* questions : {&a, &b}) {
    for (Question& question : *questions) question.line = 0;
  }
  return a == b;
}

void MakeCheckExportMake(std::string_view source) {
  const GiftRead read = ReadGift(source, "bank.gift");
  if (HasErrors(read.problems)) {
    QUIZ_FUZZ_CHECK(read.questions.empty());
    return;
  }
  const TestPair pair = MakePair(read.questions);
  QUIZ_FUZZ_CHECK(!HasErrors(CheckTest(TestOf("t.key", pair.key, pair.key.size(), pair.text))));
  const int count = static_cast<int>(read.questions.size());
  const std::vector<Question> exported = QuestionsOfPair(pair.key, quiz::files::LoadedText(pair.text), count);
  QUIZ_FUZZ_CHECK(SameQuestions(exported, read.questions));
  const GiftRead again = ReadGift(WriteGift(exported), "back.gift");
  QUIZ_FUZZ_CHECK(!HasErrors(again.problems));
  QUIZ_FUZZ_CHECK(SameQuestions(again.questions, read.questions));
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
  ReadGift(WriteGift(questions), "back.gift");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    MakeCheckExportMake(input);
  } else {
    CheckAndExport(input);
  }
  return 0;
}
