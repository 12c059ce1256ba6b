// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a test and loading it back, under injected failures. The input is
// a control line (question count, a file-size limit, whether the text's name
// is taken by a folder), a line of answers separated by '|', then the text
// of the question area. A save that succeeds must load back as saved; one
// that fails must leave the old pair byte for byte and no temporaries.

#include <sys/resource.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/quiz_error.h"
#include "files/answer_key_file.h"
#include "files/question_text_file.h"
#include "files/whole_file_writer.h"
#include "tests/fuzz/invariants.h"
#include "tests/fuzz/plain_reading.h"
#include "tests/fuzz/scratch_folder.h"
#include "tests/support/recording_view.h"

namespace {

const std::string kOldKey(256, '\x01');
const std::string kOldText = "old text\r\n";

std::string_view NextLine(std::string_view& input) {
  const std::size_t end = input.find('\n');
  const std::string_view line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Limits the size of files this process writes, for the span of one save.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    if (bytes == 0) return;
    const rlimit limit{bytes, saved_.rlim_max};
    active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    if (active_) ::setrlimit(RLIMIT_FSIZE, &saved_);
  }
  bool Active() const { return active_; }

 private:
  rlimit saved_{};
  bool active_ = false;
};

bool HasTemporaries(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(".quiz-save-", 0) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quiz;
  static const std::filesystem::path folder = [] {
    files::IgnoreFileSizeLimitSignal();
    std::filesystem::create_directory_symlink(".", fuzzing::ScratchFolder::Path() / "obj");
    return fuzzing::ScratchFolder::Path();
  }();
  const std::filesystem::path key = folder / "t.key";
  const std::filesystem::path text = folder / "t.key.otv";
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view control = NextLine(input);
  const std::string_view answers = NextLine(input);
  const auto controlByte = [&control](std::size_t i) {
    return i < control.size() ? static_cast<unsigned char>(control[i]) : 0;
  };
  const int questionCount = static_cast<int>(controlByte(0) % 40) - 2;  // a few below zero too
  const rlim_t limit = static_cast<rlim_t>(controlByte(1)) * 64;        // 0: none
  const bool textNameTaken = (controlByte(2) & 1) != 0;

  std::error_code ignored;
  std::filesystem::remove_all(text, ignored);
  Write(key, kOldKey);
  if (textNameTaken) {
    std::filesystem::create_directory(text);
  } else {
    Write(text, kOldText);
  }

  QuizState state;
  std::size_t column = 1;
  for (std::string_view rest = answers; column <= 60; ++column) {
    const std::size_t bar = rest.find('|');
    state.tab.SetCell(static_cast<long long>(column), 1, rest.substr(0, bar));
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  testing::RecordingView view;
  view.SetText(TextBox::Memo1, input);

  bool saved = true;
  std::string error;
  {
    const FileSizeLimit sizeLimit(limit);
    try {
      files::SaveTest(state, view, folder, key, questionCount);
    } catch (const QuizError& failure) {
      saved = false;
      error = failure.what();
    }
  }
  QUIZ_FUZZ_CHECK(!HasTemporaries(folder));
  const std::size_t records = static_cast<std::size_t>(std::max(questionCount, 0));
  const std::size_t keySize = records * ShortText::kSlotSize;
  if (!saved) {
    QUIZ_FUZZ_CHECK(Read(key) == kOldKey);
    QUIZ_FUZZ_CHECK(textNameTaken ? std::filesystem::is_directory(text) : Read(text) == kOldText);
    const bool limited = limit != 0 && (keySize > limit || input.size() > limit);
    QUIZ_FUZZ_CHECK((textNameTaken && error == "Cannot create file t.key.otv") || (limited && error == "Disk full"));
    return 0;
  }
  QUIZ_FUZZ_CHECK(!textNameTaken);
  QUIZ_FUZZ_CHECK(limit == 0 || (keySize <= limit && input.size() <= limit));
  QUIZ_FUZZ_CHECK(Read(text) == input);

  QuizState loaded;
  testing::RecordingView loadedView;
  QUIZ_FUZZ_CHECK(files::LoadKey(loaded, key) == static_cast<int>(records));
  for (std::size_t j = 1; j <= records; ++j) {
    const std::string_view cell = state.tab.Cell(static_cast<long long>(j), 1);
    QUIZ_FUZZ_CHECK(loaded.AnswerKey[static_cast<long long>(j)].Text() == cell.substr(0, ShortText::kMaxLength));
  }
  // Saving writes the text beside the key; loading reads it from obj/, which
  // here is the folder itself.
  files::LoadText(loaded, loadedView, folder, "t.key");
  QUIZ_FUZZ_CHECK(loaded.QuestionText == fuzzing::LoadedTextOf(input));
  return 0;
}
