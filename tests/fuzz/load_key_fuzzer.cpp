// Loading an answer-key file of arbitrary bytes.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "answer_key_file.h"
#include "invariants.h"
#include "quiz_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quiz;
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("quiz-key-fuzz-" + std::to_string(::getpid()));
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  QuizState state;
  const std::size_t records = size / ShortText::kSlotSize;
  try {
    const int count = files::LoadKey(state, path);
    QUIZ_FUZZ_CHECK(static_cast<std::size_t>(count) == records);
    QUIZ_FUZZ_CHECK(state.tab.ColumnCount() == count + 1);
    for (int j = 1; j <= count; ++j) {
      const std::uint8_t* record = data + static_cast<std::size_t>(j - 1) * ShortText::kSlotSize;
      QUIZ_FUZZ_CHECK(std::memcmp(state.AnswerKey[j].Bytes().data(), record, ShortText::kSlotSize) == 0);
      QUIZ_FUZZ_CHECK(state.tab.Cell(j, 1) == state.AnswerKey[j].Text());
    }
  } catch (const QuizError&) {
    QUIZ_FUZZ_CHECK(records > kKeyCapacity);
  }
  fuzzing::CheckStateInvariants(state);
  return 0;
}
