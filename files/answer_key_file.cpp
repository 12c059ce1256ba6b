#include "answer_key_file.h"

#include <cerrno>
#include <fstream>
#include <string>

#include "file_errors.h"
#include "numbers.h"
#include "windows1251.h"

namespace quiz::files {
namespace {

constexpr auto kRecordSize = static_cast<std::streamsize>(ShortText::kSlotSize);

// A test beyond what AnswerKey holds is refused before anything changes.
void RefuseTooManyQuestions(long long count) {
  if (count <= static_cast<long long>(kKeyCapacity)) return;
  throw QuizError(std::string("Слишком много вопросов: "_cp1251) + std::to_string(count) +
                  std::string(". В тесте может быть не больше "_cp1251) + std::to_string(kKeyCapacity) +
                  std::string(" вопросов"_cp1251));
}

// A folder opens as a stream on some systems; it is no key file.
void RefuseFolder(const std::filesystem::path& path) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) throw IoError(kFileAccessDenied);
}

std::ifstream OpenForReading(const std::filesystem::path& path) {
  RefuseFolder(path);
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LastIoError();
  return in;
}

long long RecordCount(std::ifstream& in) {
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size < 0 || !in) throw LastIoError();
  return size / kRecordSize;
}

void ReadRecord(std::ifstream& in, ShortText& slot) {
  errno = 0;
  in.read(reinterpret_cast<char*>(slot.Bytes().data()), kRecordSize);
  if (in.bad()) throw LastIoError();
  if (in.gcount() != kRecordSize) throw IoError(kReadBeyondEndOfFile);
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

int LoadKey(QuizState& state, const std::filesystem::path& path) {
  std::ifstream in = OpenForReading(path);
  const long long records = RecordCount(in);
  RefuseTooManyQuestions(records);
  const int count = static_cast<int>(records);
  for (int j = 1; j <= count; ++j) ReadRecord(in, *state.AnswerKey.Writable(j));
  FillKeyGrid(state, count);
  return count;
}

void PrepareKeyGrid(QuizState& state, std::string_view text) {
  const std::int32_t count = StrictNumber(text);
  RefuseTooManyQuestions(count);
  state.Position = count;
  state.tab.SetColumnCount(count + 1LL);
  for (std::int32_t j = 1; j <= count; ++j) state.tab.SetCell(j, 0, std::to_string(j));
}

void SaveKey(QuizState& state, const std::filesystem::path& path, std::int32_t questionCount) {
  RefuseTooManyQuestions(questionCount);
  RefuseFolder(path);
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw LastIoError();
  for (std::int32_t j = 1; j <= questionCount; ++j) {
    ShortText& slot = *state.AnswerKey.Writable(j);
    slot.Store(state.tab.Cell(j, 1));
    out.write(reinterpret_cast<const char*>(slot.Bytes().data()), kRecordSize);
    if (!out) throw LastIoError();
  }
  out.close();
  if (!out) throw LastIoError();
}

}  // namespace quiz::files
