// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The single-byte code pages a source may be in, as tables of their upper
// halves: Windows-1251 from the engine's own table, the others from the
// system (the C library's iconv on Linux, code_pages_iconv.cpp; Windows' own
// conversions, code_pages_windows.cpp), asked once for each byte. Only source_encoding and its
// helpers read them.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "authoring/encoding_names.h"

namespace quiz::authoring {

// The characters of a code page's bytes 0x80..0xFF; 0 where it has none, or
// only a control that no text holds.
using UpperHalf = std::array<char32_t, 128>;

struct CodePage {
  SourceEncoding encoding;
  UpperHalf upper;
};

using CodePages = std::array<CodePage, kSingleBytePages>;

// The system's table of a code page other than the engine's own; all 0
// where the system lacks the page.
UpperHalf SystemHalf(const KnownEncoding& known);

// In the order of kKnownEncodings.
const CodePages& SingleBytePages();
const CodePage& PageOf(SourceEncoding encoding);
std::size_t IndexOfPage(SourceEncoding encoding);

char32_t CharacterOf(const CodePage& page, unsigned char byte);

// How often each byte stands in a text.
using Histogram = std::array<std::size_t, 256>;
Histogram HistogramOf(std::string_view bytes);

// The first byte the page has no character for; npos for none.
std::size_t FirstUndefined(std::string_view bytes, const CodePage& page, const Histogram& counts);

// The bytes as UTF-8 in the page.
std::string FromCodePage(std::string_view bytes, const CodePage& page, const Histogram& counts);

}  // namespace quiz::authoring
