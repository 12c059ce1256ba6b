// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The answer-key file: one 256-byte record a question, record j holding the
// right answer of question j as a length byte and its text, no header. Its
// records are read into and written from the AnswerKey slots whole.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/quiz_state.h"
#include "files/regular_file.h"

namespace quiz::files {

// The whole records of a key file, as read: count records of 256 bytes.
struct KeyFileRecords {
  int count = 0;
  std::string bytes;
};

// Reads every whole record of a key file, changing nothing; a tail shorter
// than a record is not read. A key with more questions than a test may have
// is refused.
KeyFileRecords ReadKey(const std::filesystem::path& path);
// The same from a regular file already open, of the size it had on opening.
KeyFileRecords ReadKeyFrom(const FileDescriptor& file, std::size_t size);

// Puts the records read into AnswerKey and the key grid tab; slots and
// cells above their count keep what they held.
void InstallKey(QuizState& state, const KeyFileRecords& key);

// Reads the key file into AnswerKey and the key grid tab; gives the number of
// records. On failure nothing changes.
int LoadKey(QuizState& state, const std::filesystem::path& path);

// Makes tab a grid for the number of questions typed (the strict number
// conversion of text), numbered 1..N, and keeps that number in Position.
void PrepareKeyGrid(QuizState& state, std::string_view text);

// The N records a save writes, each the answer in row 1 of tab cut to 255 bytes; the key
// slots take those answers on the way. N <= 0 gives none. A count above
// what a test may have is refused before anything changes.
std::string KeyRecords(QuizState& state, std::int32_t questionCount);

// Writes the records of KeyRecords whole, replacing any file of that name.
void SaveKey(QuizState& state, const std::filesystem::path& path, std::int32_t questionCount);

}  // namespace quiz::files
