// SPDX-License-Identifier: GPL-3.0-or-later
// Loading an answer-key file of arbitrary bytes. An input that starts with
// "size:" and a number grows the file to that many bytes with a hole, so
// that keys far above a test's bound are reached without writing them. A
// refused load must leave the key and the grid as they were.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/numbers.h"
#include "engine/quiz_error.h"
#include "files/answer_key_file.h"
#include "tests/fuzz/invariants.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

// The file's length as the input asks for it: its own length, or a larger
// one (up to 4 GiB) given as "size:N\n" in front of the bytes.
std::size_t ChosenLength(std::string_view& bytes) {
  constexpr std::string_view kPrefix = "size:";
  if (bytes.substr(0, kPrefix.size()) != kPrefix) return bytes.size();
  bytes.remove_prefix(kPrefix.size());
  const std::size_t end = bytes.find('\n');
  const std::int64_t asked = quiz::LeadingNumber(bytes.substr(0, end)) & 0xFFFFFFFFLL;
  bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  return std::max(bytes.size(), static_cast<std::size_t>(asked));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quiz;
  static const std::filesystem::path path = fuzzing::ScratchFolder::Path() / "k.key";
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t length = ChosenLength(bytes);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (length > bytes.size()) std::filesystem::resize_file(path, length);

  // A key of three questions loaded before.
  QuizState state;
  for (int j = 1; j <= 3; ++j) {
    state.AnswerKey.Writable(j)->Store("\xE1");
    state.tab.SetCell(j, 1, "\xE1");
  }
  state.tab.SetColumnCount(4);

  const std::size_t records = length / ShortText::kSlotSize;
  const auto recordAt = [&bytes](std::size_t j) {
    std::string record(ShortText::kSlotSize, '\0');  // a hole reads as zeros
    const std::size_t start = (j - 1) * ShortText::kSlotSize;
    if (start < bytes.size()) bytes.substr(start, ShortText::kSlotSize).copy(record.data(), ShortText::kSlotSize);
    return record;
  };
  try {
    const int count = files::LoadKey(state, path);
    QUIZ_FUZZ_CHECK(static_cast<std::size_t>(count) == records);
    QUIZ_FUZZ_CHECK(state.tab.ColumnCount() == count + 1);
    for (int j = 1; j <= count; ++j) {
      const std::string record = recordAt(static_cast<std::size_t>(j));
      QUIZ_FUZZ_CHECK(std::memcmp(state.AnswerKey[j].Bytes().data(), record.data(), ShortText::kSlotSize) == 0);
      QUIZ_FUZZ_CHECK(state.tab.Cell(j, 1) == state.AnswerKey[j].Text());
    }
  } catch (const QuizError&) {
    QUIZ_FUZZ_CHECK(records > kKeyCapacity);
    QUIZ_FUZZ_CHECK(state.tab.ColumnCount() == 4);
    for (int j = 1; j <= 3; ++j) QUIZ_FUZZ_CHECK(state.AnswerKey[j].Text() == "\xE1");
  }
  fuzzing::CheckStateInvariants(state);
  return 0;
}
