// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The encoding of a teacher's source file. Teachers save their questions
// from Notepad (Windows-1251), from Word as "Unicode text" (UTF-16, with a
// byte-order mark or without), from any editor (UTF-8), and now and then
// from an old program in KOI8-R, IBM866 (DOS), ISO-8859-5 or MacCyrillic.
// Every one of these single-byte code pages turns any byte into some
// letter, so a wrong guess reads as gibberish without an error: a code page
// is taken only where a charset detector (uchardet) and the frequencies of
// Russian letters in the decoded text agree on it, and the file is refused,
// naming --encoding, where they do not.

#include <optional>
#include <string>
#include <string_view>

#include "authoring/diagnostic.h"
#include "authoring/encoding_names.h"

namespace quiz::authoring {

struct DecodedSource {
  std::string utf8;                // the source as UTF-8, when it could be read
  std::optional<Refusal> refused;  // why the file is not read, and where; none when it is
  int warningLine = 0;             // where the warning points, 0 for the whole file
  std::string warning;             // a doubt on how it was read; empty when there is none
  std::string note;                // how an encoding that was not named was told, for whoever asks
};

// The source's bytes as UTF-8: as they are, or converted from the encoding
// `forced` names or its bytes tell. A few passes over the bytes, and the
// result held besides them.
[[nodiscard]] DecodedSource DecodeSource(std::string bytes, std::optional<SourceEncoding> forced);

// UTF-8 text in an encoding, for a source saved back in the encoding it was
// read in (UTF-16 without a byte-order mark: big-endian when bigEndian).
// Where the encoding cannot hold a character, nothing is written and the
// refusal names its line.
struct EncodedSource {
  std::string bytes;
  std::optional<Refusal> refused;  // none when every character was encoded
};
[[nodiscard]] EncodedSource EncodeSource(std::string_view utf8, SourceEncoding encoding, bool bigEndian = false);

}  // namespace quiz::authoring
