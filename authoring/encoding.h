// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Between the teacher's UTF-8 files and the tests' Windows-1251 bytes. The
// conversion to Windows-1251 is strict: a character the code page cannot
// hold is reported with its line, never written as "?".

#include <string>
#include <string_view>
#include <vector>

#include "authoring/diagnostic.h"

namespace quiz::authoring {

struct Recoded {
  std::string bytes;              // Windows-1251; complete only without problems
  std::vector<Refusal> problems;  // at most one a line, the first on it; lines end at CR LF, LF or a lone CR
};

// A leading byte-order mark is dropped. Malformed UTF-8, a zero character,
// U+0098 (the byte the code page leaves undefined) and any character
// outside the code page are problems.
[[nodiscard]] Recoded Utf8ToWindows1251(std::string_view utf8);
// The same over the text itself, for a source too large to copy: the text
// becomes the Windows-1251 bytes; complete only without problems.
[[nodiscard]] std::vector<Refusal> Utf8ToWindows1251InPlace(std::string& text);

// Every byte has a character, 0x98 included, so this never fails.
std::string Windows1251ToUtf8(std::string_view bytes);

// Windows-1251 bytes from a file as a terminal may show them: the one
// printable quoting (files::PrintableText) of their characters, at most
// `most` of them.
std::string PrintableUtf8(std::string_view bytes, std::size_t most = 40);

// The UTF-8 of one character.
std::string Utf8Of(char32_t code);

// Where the first byte stands that is no part of well-formed UTF-8; npos
// for none.
std::size_t FirstInvalidUtf8(std::string_view bytes);

// Whether bytes are well-formed UTF-8 holding at least one character beyond
// ASCII: Russian text in Windows-1251 almost never is.
bool IsUtf8WithLetters(std::string_view bytes);

}  // namespace quiz::authoring
