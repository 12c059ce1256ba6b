// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The encoding of a teacher's source file. Teachers save their questions
// from Notepad (Windows-1251), from Word as "Unicode text" (UTF-16 with a
// byte-order mark) or from any editor (UTF-8); each is read from its bytes.
// KOI8-R is never guessed: its letters are Windows-1251 bytes too, so
// Windows-1251 is taken only where the text then reads as Russian prose
// does, with far more small letters than capitals.

#include <optional>
#include <string>
#include <string_view>

namespace quiz::authoring {

enum class SourceEncoding { Utf8, Windows1251, Utf16 };

// "utf-8", "windows-1251" (or "cp1251"), "utf-16", in any case; nothing
// for any other name.
std::optional<SourceEncoding> EncodingNamed(std::string_view name);

struct DecodedSource {
  std::string utf8;     // the source as UTF-8, when it could be read
  int refusedLine = 0;  // where a refusal points, 0 for the whole file
  std::string refusal;  // why the file is not read; empty when it is
  std::string warning;  // a note on how it was read; empty for plain UTF-8
};

// The source's bytes as UTF-8: as they are, or converted from UTF-16 or
// Windows-1251, by its bytes or as `forced` says.
DecodedSource DecodeSource(std::string bytes, std::optional<SourceEncoding> forced);

}  // namespace quiz::authoring
