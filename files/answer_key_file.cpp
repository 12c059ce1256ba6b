// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/answer_key_file.h"

#include <algorithm>
#include <string>

#include "engine/numbers.h"
#include "engine/windows1251.h"
#include "files/file_errors.h"
#include "files/regular_file.h"
#include "files/whole_file_writer.h"

namespace quiz::files {
namespace {

// A test beyond what AnswerKey holds is refused before anything changes.
void RefuseTooManyQuestions(long long count) {
  if (count <= static_cast<long long>(kKeyCapacity)) return;
  throw QuizError(ErrorKind::TooManyQuestions, std::string("Слишком много вопросов: "_cp1251) + std::to_string(count) +
                                                   std::string(". В тесте может быть не больше "_cp1251) +
                                                   std::to_string(kKeyCapacity) + std::string(" вопросов"_cp1251));
}

// Only a regular file is a key: a pipe or device is refused before any read.
FileDescriptor OpenKey(const std::filesystem::path& path, std::size_t& size) {
  OpenedForReading opened = OpenRegularFileForReading(path);
  if (opened.notRegular) throw IoError(kFileAccessDenied);
  if (!opened.Ok()) throw IoErrorOf(opened.error);
  size = opened.size;
  return std::move(opened.file);
}

// Reads `count` whole records; a short read or a failure is an error.
std::string ReadRecords(const FileDescriptor& file, int count) {
  const std::size_t expected = static_cast<std::size_t>(count) * ShortText::kSlotSize;
  std::string bytes;
  const int error = ReadUpTo(file, bytes, expected, expected);
  if (error != 0) throw IoErrorOf(error);
  if (bytes.size() < expected) throw IoError(kReadBeyondEndOfFile);
  return bytes;
}

void FillKeyGrid(QuizState& state, int count) {
  state.tab.SetColumnCount(count + 1LL);
  for (int j = 1; j <= count; ++j) {
    state.tab.SetCell(j, 0, std::to_string(j));
    state.tab.SetCell(j, 1, state.AnswerKey[j].Text());
  }
  state.tab.SetColumnCount(count + 1LL);
}

}  // namespace

KeyFileRecords ReadKey(const std::filesystem::path& path) {
  std::size_t size = 0;
  const FileDescriptor file = OpenKey(path, size);
  return ReadKeyFrom(file, size);
}

KeyFileRecords ReadKeyFrom(const FileDescriptor& file, std::size_t size) {
  const long long records = static_cast<long long>(size / ShortText::kSlotSize);
  RefuseTooManyQuestions(records);
  const int count = static_cast<int>(records);
  return {count, ReadRecords(file, count)};
}

void InstallKey(QuizState& state, const KeyFileRecords& key) {
  for (int j = 1; j <= key.count; ++j) {
    const auto* record = reinterpret_cast<const unsigned char*>(key.bytes.data()) + (j - 1) * ShortText::kSlotSize;
    std::copy_n(record, ShortText::kSlotSize, state.AnswerKey.Writable(j)->Bytes().begin());
  }
  FillKeyGrid(state, key.count);
}

int LoadKey(QuizState& state, const std::filesystem::path& path) {
  const KeyFileRecords key = ReadKey(path);
  InstallKey(state, key);
  return key.count;
}

void PrepareKeyGrid(QuizState& state, std::string_view text) {
  const std::int32_t count = StrictNumber(text);
  RefuseTooManyQuestions(count);
  // As designed, the count typed is also left in Position, where the next
  // start resets it; nothing reads it back as a count: the test's size is
  // QuestionCount, the key grid's columns.
  state.Position = count;
  state.tab.SetColumnCount(count + 1LL);
  for (std::int32_t j = 1; j <= count; ++j) state.tab.SetCell(j, 0, std::to_string(j));
}

std::string KeyRecords(QuizState& state, std::int32_t questionCount) {
  RefuseTooManyQuestions(questionCount);
  std::string records;
  for (std::int32_t j = 1; j <= questionCount; ++j) {
    ShortText& slot = *state.AnswerKey.Writable(j);
    slot.Store(state.tab.Cell(j, 1));
    records.append(reinterpret_cast<const char*>(slot.Bytes().data()), ShortText::kSlotSize);
  }
  return records;
}

void SaveKey(QuizState& state, const std::filesystem::path& path, std::int32_t questionCount) {
  const std::string records = KeyRecords(state, questionCount);
  const FileToWrite key{.target = path, .bytes = records, .createErrorName = {}};
  WriteFilesWhole({&key, 1});
}

}  // namespace quiz::files
