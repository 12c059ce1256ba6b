// SPDX-License-Identifier: GPL-3.0-or-later
// The code pages' tables from the C library's iconv, which every POSIX
// system has.
#include <iconv.h>

#include "authoring/code_pages.h"

namespace quiz::authoring {

// Asks iconv for each upper byte on its own and keeps the answers as code points, leaving 0 where
// there is none.
UpperHalf SystemHalf(const KnownEncoding& known) {
  UpperHalf half{};
  const iconv_t converter = iconv_open("UTF-32LE", std::string(known.iconv).c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return half;
  for (std::size_t i = 0; i < half.size(); ++i) {
    char in = static_cast<char>(0x80 + i);
    unsigned char out[4] = {};
    char* inAt = &in;
    char* outAt = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    // Returns the converter to its initial state, so that one byte's outcome cannot affect the
    // next.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // Space left in out means the byte did not give one whole four-byte unit.
    if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1) || outLeft != 0) continue;
    // The low byte comes first: 10 04 00 00 becomes 0x0410.
    const char32_t code = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
    if (code >= 0x80 && code <= 0x9F) continue;
    half[i] = code;
  }
  iconv_close(converter);
  return half;
}

}  // namespace quiz::authoring
