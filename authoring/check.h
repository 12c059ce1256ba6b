// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Checking a test the way the programs will read it, so that a teacher
// learns of a broken marker or key before a student sees the wrong text.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "authoring/diagnostic.h"

namespace quiz::authoring {

// A test as the programs read it.
struct LoadedTest {
  std::string keyName, textName;  // as the diagnostics show them
  std::string records;            // the key's whole records
  std::size_t keySize = 0;        // the key file's size, a tail past the records included
  bool keyHoldsLines = false;     // the key file's bytes hold line ends: a text, not records
  bool textRead = false;          // whether the text file could be read
  // The text file's bytes as read, kept only where loading changes them:
  // most texts are held once, as loadedText.
  std::optional<std::string> textBytes;
  std::optional<std::string> loadedText;  // the text as the programs hold it; none when unread or refused

  // The text file's bytes as read; only when textRead.
  const std::string& RawText() const { return textBytes ? *textBytes : *loadedText; }
};

// Where the programs look for a key's question text: obj/ beside the key,
// beside the real key when the key's name is a link.
std::filesystem::path TextPathOf(const std::filesystem::path& keyPath);

// A test whose key stands at keyPath, from its records and the bytes of its
// text file, the text loaded once as the programs load it; bytes that
// loading leaves as they are are not copied.
LoadedTest TestOf(const std::filesystem::path& keyPath, std::string records, std::size_t keySize,
                  std::optional<std::string> textBytes);

// Reads the key and its question text as the programs do (the text from
// obj/ beside the key). What cannot be read is reported in `problems`; the
// test is given when the key could be read.
[[nodiscard]] std::optional<LoadedTest> ReadTest(const std::filesystem::path& keyPath,
                                                 std::vector<Diagnostic>& problems);

// Every problem of a test: errors where a program would show the wrong
// question or none, warnings where the test works but looks wrong.
[[nodiscard]] std::vector<Diagnostic> CheckTest(const LoadedTest& test);

}  // namespace quiz::authoring
