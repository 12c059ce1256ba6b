// Loading a question-text file of arbitrary bytes: the text must come out cut
// at its first zero byte, with every line end CR LF.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "invariants.h"
#include "question_text_file.h"
#include "recording_view.h"

namespace {

// The expected text, computed the plain way: cut, fold every line end to LF,
// then write each LF as CR LF.
std::string Expected(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::string lines;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    lines += bytes[i] == '\r' ? '\n' : bytes[i];
  }
  std::string text;
  for (const char c : lines) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quiz;
  static const std::filesystem::path folder = [] {
    auto made = std::filesystem::temp_directory_path() / ("quiz-text-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(made / "obj");
    return made;
  }();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(folder / "obj" / "t.otv", std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  QuizState state;
  testing::RecordingView view;
  files::LoadText(state, view, folder, "t");
  QUIZ_FUZZ_CHECK(state.QuestionText == Expected(bytes));
  QUIZ_FUZZ_CHECK(view.Text(TextBox::Memo1).empty());
  return 0;
}
