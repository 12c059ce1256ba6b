// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A UTF-8 text in another encoding, as iconv writes it, for fixtures of the
// encodings teachers' files come in; the tests' texts fit each.

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace quiz::testing {

inline std::string In(const char* encoding, const std::string& utf8) {
  const iconv_t converter = iconv_open(encoding, "UTF-8");
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << encoding;
  std::string out(utf8.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  char* at = out.data();
  std::size_t inLeft = utf8.size(), outLeft = out.size();
  EXPECT_NE(iconv(converter, &in, &inLeft, &at, &outLeft), static_cast<std::size_t>(-1)) << encoding;
  iconv_close(converter);
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace quiz::testing
