#include "question_text_file.h"

#include <array>
#include <cerrno>
#include <fstream>
#include <string>

#include "file_errors.h"

namespace quiz::files {
namespace {

// Turns the bytes of a text file into the text the question area holds:
// line ends made CR LF, the text ending at a zero byte.
class LineEndNormaliser {
 public:
  // False once the zero byte that ends the text has been seen.
  bool Take(const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const char byte = bytes[i];
      if (byte == '\0') return false;
      if (pendingCr_) {
        text_ += "\r\n";
        pendingCr_ = false;
        if (byte == '\n') continue;
      }
      if (byte == '\r') {
        pendingCr_ = true;
      } else if (byte == '\n') {
        text_ += "\r\n";
      } else {
        text_ += byte;
      }
    }
    return true;
  }

  std::string Finish() {
    if (pendingCr_) text_ += "\r\n";
    pendingCr_ = false;
    return std::move(text_);
  }

  std::size_t Size() const { return text_.size(); }

 private:
  std::string text_;
  bool pendingCr_ = false;
};

bool IsFolder(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

std::string ReadQuestionText(std::ifstream& in) {
  LineEndNormaliser normaliser;
  std::array<char, 1 << 16> chunk{};
  bool more = true;
  while (more && in) {
    errno = 0;
    in.read(chunk.data(), chunk.size());
    if (in.bad()) throw LastIoError();
    more = normaliser.Take(chunk.data(), static_cast<std::size_t>(in.gcount()));
    // Beyond the capacity by at most the pending line end of one CR.
    if (normaliser.Size() > kQuestionTextCapacity) throw QuizError("Text exceeds memo capacity");
  }
  std::string text = normaliser.Finish();
  if (text.size() > kQuestionTextCapacity) throw QuizError("Text exceeds memo capacity");
  return text;
}

}  // namespace

std::filesystem::path TextFileToSave(const std::filesystem::path& keyPath) {
  std::filesystem::path name = keyPath.filename();
  name += ".otv";
  return name;
}

std::filesystem::path TextFileToLoad(const std::filesystem::path& keyPath) {
  return std::filesystem::path("obj") / TextFileToSave(keyPath);
}

void LoadText(QuizState& state, QuizView& view, const std::filesystem::path& folder,
              const std::filesystem::path& keyPath) {
  const std::filesystem::path name = TextFileToLoad(keyPath);
  const std::filesystem::path path = folder / name;
  std::ifstream in;
  if (!IsFolder(path)) in.open(path, std::ios::binary);
  if (!in.is_open()) throw TextFileError("Cannot open file ", name);
  state.QuestionText = ReadQuestionText(in);
  view.SetText(TextBox::Memo1, "");
}

void SaveText(const QuizView& view, const std::filesystem::path& folder, const std::filesystem::path& keyPath) {
  const std::filesystem::path name = TextFileToSave(keyPath);
  const std::filesystem::path path = folder / name;
  std::ofstream out;
  if (!IsFolder(path)) out.open(path, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) throw TextFileError("Cannot create file ", name);
  errno = 0;
  const std::string text = view.Text(TextBox::Memo1);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) throw LastIoError();
}

}  // namespace quiz::files
