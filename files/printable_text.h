// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Text from a file or a record as a terminal may show it. Whatever a file
// holds, none of its characters can move the cursor, clear the screen, set
// a window title or turn the line's direction: the one quoting every
// message, table and file name passes through before it is printed.

#include <cstddef>
#include <string>
#include <string_view>

namespace quiz::files {

// No limit on how many characters are shown.
inline constexpr std::size_t kWholeText = std::string_view::npos;

// UTF-8 text shown printable: C0 controls, DEL and every byte that is no
// part of well-formed UTF-8 as \xNN; C1 controls (U+0080..U+009F), the
// bidirectional controls (U+061C, U+200E, U+200F, U+202A..U+202E,
// U+2066..U+2069) and the invisible formatting characters (U+00AD,
// U+180E, U+200B..U+200D, U+2028, U+2029, U+2060..U+2064, U+206A..U+206F,
// U+FEFF, U+FFF9..U+FFFB) as \uNNNN. At most `most` characters of the
// text, then "…".
std::string PrintableText(std::string_view utf8, std::size_t most = kWholeText);

// The same, appended to `out`, for a table of many cells.
void AppendPrintable(std::string& out, std::string_view utf8, std::size_t most = kWholeText);

// How many characters PrintableText shows of the text, without making it.
std::size_t PrintableWidth(std::string_view utf8, std::size_t most = kWholeText);

// Text as XML and HTML hold it, in an element or a quoted attribute: the
// five characters they read as markup (& < > " ') escaped, appended to `out`.
void AppendMarkupEscaped(std::string& out, std::string_view text);

// Windows-1251 bytes (a test file's) as UTF-8; every byte has a character,
// 0x98 the C1 control of its value.
std::string Utf8OfWindows1251(std::string_view bytes);

}  // namespace quiz::files
