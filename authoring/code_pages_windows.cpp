// SPDX-License-Identifier: GPL-3.0-or-later
// The code pages' tables from Windows' own conversions, which mingw's C
// library has no iconv for. A byte the page lacks is refused
// (MB_ERR_INVALID_CHARS), and so is a character that does not come back to
// the same byte without a best fit (WC_NO_BEST_FIT_CHARS), so each table
// holds what iconv's holds on Linux (tests/authoring check both against one).
#include <windows.h>

#include <algorithm>
#include <utility>

#include "authoring/code_pages.h"

namespace quiz::authoring {
namespace {

constexpr std::array<std::pair<SourceEncoding, UINT>, 4> kWindowsCodePages = {{
    {SourceEncoding::Koi8r, 20866},
    {SourceEncoding::Ibm866, 866},
    {SourceEncoding::Iso8859_5, 28595},
    {SourceEncoding::MacCyrillic, 10007},
}};

// The character of `byte` in page `page`, 0 where it has none that comes back.
char32_t CharacterIn(UINT page, char byte) {
  wchar_t wide[2] = {};
  if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &byte, 1, wide, 2) != 1) return 0;
  char back[4] = {};
  BOOL bestFit = FALSE;
  if (WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide, 1, back, sizeof back, nullptr, &bestFit) != 1 || bestFit ||
      back[0] != byte) {
    return 0;
  }
  return static_cast<char32_t>(wide[0]);
}

// Windows' 10007 is Apple's Mac OS Cyrillic of before Mac OS 9, with ¢ and
// ∂ at 0xA2 and 0xB6; glibc's MACCYRILLIC, and Apple's table since, has the
// Ukrainian Ґ and ґ there. The later one, so a source reads the same on both.
void AsIconvHas(SourceEncoding encoding, UpperHalf& half) {
  if (encoding != SourceEncoding::MacCyrillic) return;
  half[0xA2 - 0x80] = U'\u0490';
  half[0xB6 - 0x80] = U'\u0491';
}

}  // namespace

UpperHalf SystemHalf(const KnownEncoding& known) {
  UpperHalf half{};
  const auto* page = std::ranges::find(kWindowsCodePages, known.encoding, &std::pair<SourceEncoding, UINT>::first);
  if (page == kWindowsCodePages.end()) return half;
  for (std::size_t i = 0; i < half.size(); ++i) {
    const char32_t code = CharacterIn(page->second, static_cast<char>(0x80 + i));
    // A C1 control is no text's character, as on Linux.
    if (code >= 0x80 && code <= 0x9F) continue;
    half[i] = code;
  }
  AsIconvHas(known.encoding, half);
  return half;
}

}  // namespace quiz::authoring
