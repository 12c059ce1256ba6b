// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The question-text file: the wording of all questions as Windows-1251 text
// with CR LF line ends. Its name comes from the answer-key file's: the key's
// file name, extension kept, plus ".otv"; loading looks in the folder "obj".
// Relative names resolve against a folder the caller gives: the folder of the
// file last chosen in a dialog. A key whose name is a symbolic link is
// taken for the file it names: its text is the one beside the real key, in
// the real key's folder, so that the two stay a pair.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/quiz_state.h"
#include "engine/quiz_view.h"
#include "files/regular_file.h"

namespace quiz::files {

// The longest question text the question area takes.
inline constexpr std::size_t kQuestionTextCapacity = std::size_t{64} << 20;

// obj/<key file name>.otv, the name loading reads.
std::filesystem::path TextFileToLoad(const std::filesystem::path& keyPath);
// <key file name>.otv, the name saving writes.
std::filesystem::path TextFileToSave(const std::filesystem::path& keyPath);

// The question-text file loading reads for a key: obj/ below folder, or
// below the real key's folder when the key's name is a link.
std::filesystem::path TextFileToRead(const std::filesystem::path& folder, const std::filesystem::path& keyPath);

// The bytes of the question-text file of a key as loading reads them: at
// most one byte more than the capacity, so that a longer file shows as one.
std::string ReadTextFileBytes(const std::filesystem::path& folder, const std::filesystem::path& keyPath);
// The bytes of a question-text file already open, one past the capacity at
// most: enough to know that a longer file is refused.
std::string ReadTextBytes(const FileDescriptor& file, std::size_t size);

// The text as the question area takes it: up to its first zero byte, with
// every lone CR and lone LF made CR LF; "Text exceeds memo capacity" above it.
std::string LoadedText(std::string bytes);

// Reads the text up to its first zero byte, with every lone CR and lone LF
// made CR LF, into QuestionText, and clears Memo1. On failure both keep what
// they held.
void LoadText(QuizState& state, QuizView& view, const std::filesystem::path& folder,
              const std::filesystem::path& keyPath);

// The size a text has once loaded: up to its first zero byte, with every
// lone CR and lone LF counted as CR LF. The capacity bounds this size.
std::size_t LoadedTextSize(std::string_view bytes);

// Refuses, before anything is written, a text that could not be loaded again.
void RefuseTextThatWouldNotLoad(std::string_view text);

// Writes the text of Memo1 unchanged and whole, replacing any file of that name.
void SaveText(const QuizView& view, const std::filesystem::path& folder, const std::filesystem::path& keyPath);

// Saves a test: the key's records (KeyRecords) and the text of Memo1, both
// written whole. Either both files are replaced or neither changes; the
// key's errors come first, as when the key is written first.
void SaveTest(QuizState& state, const QuizView& view, const std::filesystem::path& folder,
              const std::filesystem::path& keyPath, std::int32_t questionCount);

}  // namespace quiz::files
