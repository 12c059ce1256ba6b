// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/code_pages.h"

#include "authoring/encoding.h"
#include "engine/windows1251.h"

namespace quiz::authoring {
namespace {

// Builds the table of single-byte code pages on first use and reads texts through it. A caller
// counts a text's bytes with HistogramOf, then hands the same bytes and counts to FirstUndefined
// and FromCodePage, which take from the counts what they would otherwise have to scan for. In an
// upper half, 0 stands for "no character".
UpperHalf Windows1251Half() {
  UpperHalf half = windows1251::kUpperHalf;
  half[0x98 - 0x80] = 0;  // kept by the engine for a round trip, but no character
  return half;
}

}  // namespace

const CodePages& SingleBytePages() {
  static const CodePages pages = [] {
    CodePages made;
    std::size_t i = 0;
    for (const KnownEncoding& known : kKnownEncodings) {
      if (!known.singleByte) continue;
      // The array is sized by counting the same singleByte flag, so i ends exactly at its size. An
      // empty iconv name selects the engine's table.
      made[i++] = {known.encoding, known.iconv.empty() ? Windows1251Half() : SystemHalf(known)};
    }
    return made;
  }();
  return pages;
}

const CodePage& PageOf(SourceEncoding encoding) {
  // The result is dereferenced unchecked, so the encoding must be a single-byte one; Utf8 and
  // Utf16 have no entry.
  return *std::ranges::find(SingleBytePages(), encoding, &CodePage::encoding);
}

std::size_t IndexOfPage(SourceEncoding encoding) {
  return static_cast<std::size_t>(std::ranges::find(SingleBytePages(), encoding, &CodePage::encoding) -
                                  SingleBytePages().begin());
}

char32_t CharacterOf(const CodePage& page, unsigned char byte) { return byte < 0x80 ? byte : page.upper[byte - 0x80]; }

Histogram HistogramOf(std::string_view bytes) {
  Histogram counts{};
  // Where char is signed, 0xE0 would be a negative index without the cast.
  for (const char byte : bytes) ++counts[static_cast<unsigned char>(byte)];
  return counts;
}

std::size_t FirstUndefined(std::string_view bytes, const CodePage& page, const Histogram& counts) {
  std::array<bool, 256> undefined{};
  bool any = false;
  for (std::size_t byte = 0x80; byte < 256; ++byte) {
    // Only a byte that occurs in the text counts, so a text without such bytes is never scanned.
    undefined[byte] = counts[byte] > 0 && page.upper[byte - 0x80] == 0;
    any |= undefined[byte];
  }
  if (!any) return std::string_view::npos;
  return static_cast<std::size_t>(
      std::ranges::find_if(bytes, [&](char c) { return undefined[static_cast<unsigned char>(c)]; }) - bytes.begin());
}

std::string FromCodePage(std::string_view bytes, const CodePage& page, const Histogram& counts) {
  std::array<std::string, 256> utf8Of;
  std::size_t size = 0;
  for (std::size_t byte = 0; byte < 256; ++byte) {
    // Each byte value is converted once, and its length times its count adds up to the exact
    // output size.
    utf8Of[byte] = Utf8Of(CharacterOf(page, static_cast<unsigned char>(byte)));
    size += counts[byte] * utf8Of[byte].size();
  }
  std::string out;
  out.reserve(size);
  for (const char byte : bytes) out += utf8Of[static_cast<unsigned char>(byte)];
  return out;
}

}  // namespace quiz::authoring
