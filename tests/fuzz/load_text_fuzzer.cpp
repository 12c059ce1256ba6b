// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a question-text file of arbitrary bytes: the text must come out cut
// at its first zero byte, with every line end CR LF. The first byte chooses
// what stands at the file's name: the file, nothing, a folder or a pipe; a
// load that fails must leave the question text and the area as they were.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/quiz_error.h"
#include "files/question_text_file.h"
#include "tests/fuzz/invariants.h"
#include "tests/fuzz/plain_reading.h"
#include "tests/fuzz/scratch_folder.h"
#include "tests/support/recording_view.h"

namespace {

enum class Standing { File, Nothing, Folder, Pipe };

void Place(const std::filesystem::path& path, Standing standing, std::string_view bytes) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
  switch (standing) {
    case Standing::File:
      std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      break;
    case Standing::Nothing:
      break;
    case Standing::Folder:
      std::filesystem::create_directory(path);
      break;
    case Standing::Pipe:
      ::mkfifo(path.c_str(), 0600);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quiz;
  static const std::filesystem::path folder = [] {
    std::filesystem::create_directories(fuzzing::ScratchFolder::Path() / "obj");
    return fuzzing::ScratchFolder::Path();
  }();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Mostly a file: only the low two bits of a first byte below 16 choose another.
  Standing standing = Standing::File;
  if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) < 16) {
    standing = static_cast<Standing>(bytes[0] & 3);
    bytes.remove_prefix(1);
  }
  Place(folder / "obj" / "t.otv", standing, bytes);

  QuizState state;
  state.QuestionText = "old";
  testing::RecordingView view;
  view.SetText(TextBox::Memo1, "typed");
  try {
    files::LoadText(state, view, folder, "t");
    QUIZ_FUZZ_CHECK(standing == Standing::File);
    QUIZ_FUZZ_CHECK(state.QuestionText == fuzzing::LoadedTextOf(bytes));
    QUIZ_FUZZ_CHECK(files::LoadedTextSize(bytes) == state.QuestionText.size());
    QUIZ_FUZZ_CHECK(view.Text(TextBox::Memo1).empty());
  } catch (const QuizError& error) {
    QUIZ_FUZZ_CHECK(standing != Standing::File);
    QUIZ_FUZZ_CHECK(error.Text() == "Cannot open file ");
    QUIZ_FUZZ_CHECK(state.QuestionText == "old");
    QUIZ_FUZZ_CHECK(view.Text(TextBox::Memo1) == "typed");
  }
  return 0;
}
