// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/question_text_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/windows1251.h"
#include "files/answer_key_file.h"
#include "files/file_errors.h"
#include "files/regular_file.h"
#include "files/whole_file_writer.h"

namespace quiz::files {
namespace {

// Where the text ends: at its first zero byte, as the question area ends it.
std::size_t TextEnd(std::string_view bytes) {
  const void* zero = std::memchr(bytes.data(), '\0', bytes.size());
  return zero == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data());
}

// Whether the line end at i is a lone CR or a lone LF.
bool IsLoneLineEnd(const unsigned char* bytes, std::size_t size, std::size_t i) {
  if (bytes[i] == '\r') return i + 1 == size || bytes[i + 1] != '\n';
  if (bytes[i] == '\n') return i == 0 || bytes[i - 1] != '\r';
  return false;
}

// How many line ends are lone CRs or lone LFs, each of which grows by one
// byte on becoming CR LF. The inner loop has no branch and a 32-bit count,
// so that it runs at memory speed; the ends of the text are counted apart.
std::size_t LoneLineEnds(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  if (size == 0) return 0;
  std::size_t lone = IsLoneLineEnd(bytes, size, 0) + (size > 1 && IsLoneLineEnd(bytes, size, size - 1));
  constexpr std::size_t kBlock = std::size_t{1} << 30;  // the 32-bit count cannot overflow within it
  for (std::size_t block = 1; block + 1 < size; block += kBlock) {
    const std::size_t blockEnd = std::min(size - 1, block + kBlock);
    std::uint32_t count = 0;
    for (std::size_t i = block; i < blockEnd; ++i) {
      count += static_cast<std::uint32_t>(((bytes[i] == '\r') & (bytes[i + 1] != '\n')) |
                                          ((bytes[i] == '\n') & (bytes[i - 1] != '\r')));
    }
    lone += count;
  }
  return lone;
}

// Makes every lone CR and lone LF a CR LF in place, from the back, so that
// no second copy of the text is needed.
void ExpandLineEnds(std::string& text, std::size_t lone) {
  if (lone == 0) return;
  std::size_t read = text.size();
  text.resize(text.size() + lone);
  std::size_t write = text.size();
  while (read > 0) {
    const char byte = text[--read];
    if (byte == '\n') {
      if (read > 0 && text[read - 1] == '\r') --read;
      text[--write] = '\n';
      text[--write] = '\r';
    } else if (byte == '\r') {
      text[--write] = '\n';
      text[--write] = '\r';
    } else {
      text[--write] = byte;
    }
  }
}

void RefuseAboveCapacity(std::size_t loadedSize) {
  if (loadedSize > kQuestionTextCapacity) throw QuizError(ErrorKind::TextTooLong, "Text exceeds memo capacity");
}

}  // namespace

std::string ReadTextBytes(const FileDescriptor& file, std::size_t size) {
  std::string text;
  const std::size_t limit = kQuestionTextCapacity + 1;
  // Room for the CR that each lone LF gains, so that making them CR LF in
  // place needs no second copy; pages not written to are never used.
  text.reserve(std::min(size, limit) + std::min(size, limit) / 4 + 1);
  if (const int error = ReadUpTo(file, text, std::min(size, limit), limit); error != 0) throw IoErrorOf(error);
  return text;
}

namespace {

// The folder and the key a test's text is named from: those given, or for a
// key whose name is a link, the real key and its folder, so that the text
// is the one beside the real key. Reading follows any link; writing refuses
// a link another user may have planted, as the save would.
struct KeyPlace {
  std::filesystem::path folder;
  std::filesystem::path key;
};

KeyPlace PlaceOf(const std::filesystem::path& folder, const std::filesystem::path& keyPath, bool writing) {
  if (!IsLink(keyPath)) return {folder, keyPath};
  std::filesystem::path real = writing ? RealTarget(keyPath) : RealKeyPath(keyPath);
  std::filesystem::path realFolder = real.parent_path();
  return {std::move(realFolder), std::move(real)};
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

std::size_t LoadedTextSize(std::string_view bytes) {
  const std::string_view text = bytes.substr(0, TextEnd(bytes));
  return text.size() + LoneLineEnds(text);
}

std::filesystem::path TextFileToRead(const std::filesystem::path& folder, const std::filesystem::path& keyPath) {
  const KeyPlace place = PlaceOf(folder, keyPath, false);
  return place.folder / TextFileToLoad(place.key);
}

std::string ReadTextFileBytes(const std::filesystem::path& folder, const std::filesystem::path& keyPath) {
  const KeyPlace place = PlaceOf(folder, keyPath, false);
  const std::filesystem::path name = TextFileToLoad(place.key);
  const OpenedForReading opened = OpenRegularFileForReading(place.folder / name);
  if (!opened.Ok()) throw TextFileError(name);
  return ReadTextBytes(opened.file, opened.size);
}

std::string LoadedText(std::string bytes) {
  bytes.resize(TextEnd(bytes));
  RefuseAboveCapacity(bytes.size());
  const std::size_t lone = LoneLineEnds(bytes);
  RefuseAboveCapacity(bytes.size() + lone);
  ExpandLineEnds(bytes, lone);
  return bytes;
}

void LoadText(QuizState& state, QuizView& view, const std::filesystem::path& folder,
              const std::filesystem::path& keyPath) {
  state.QuestionText = LoadedText(ReadTextFileBytes(folder, keyPath));
  view.SetText(TextBox::Memo1, "");
}

void RefuseTextThatWouldNotLoad(std::string_view text) {
  const std::size_t size = LoadedTextSize(text);
  if (size <= kQuestionTextCapacity) return;
  throw QuizError(ErrorKind::TextWouldNotLoad,
                  std::string("Текст вопросов не сохранён: после замены концов строк на CR LF в нём "_cp1251) +
                      std::to_string(size) + std::string(" байт, а программы загружают не больше "_cp1251) +
                      std::to_string(kQuestionTextCapacity) + std::string(" байт"_cp1251));
}

void SaveText(const QuizView& view, const std::filesystem::path& folder, const std::filesystem::path& keyPath) {
  const std::string text = view.Text(TextBox::Memo1);
  RefuseTextThatWouldNotLoad(text);
  const KeyPlace place = PlaceOf(folder, keyPath, true);
  const FileToWrite file{
      .target = place.folder / TextFileToSave(place.key), .bytes = text, .createErrorName = TextFileToSave(place.key)};
  WriteFilesWhole({&file, 1});
}

void SaveTest(QuizState& state, const QuizView& view, const std::filesystem::path& folder,
              const std::filesystem::path& keyPath, std::int32_t questionCount) {
  const std::string text = view.Text(TextBox::Memo1);
  RefuseTextThatWouldNotLoad(text);
  const KeyPlace place = PlaceOf(folder, keyPath, true);
  const std::string records = KeyRecords(state, questionCount);
  const FileToWrite files[] = {
      {.target = place.key, .bytes = records, .createErrorName = {}},
      {.target = place.folder / TextFileToSave(place.key), .bytes = text, .createErrorName = TextFileToSave(place.key)},
  };
  WriteFilesWhole(files);
}

}  // namespace quiz::files
