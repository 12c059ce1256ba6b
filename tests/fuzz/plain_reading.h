// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The question text as loading must leave it, computed the plain way, to
// compare the readers against.

#include <string>
#include <string_view>

namespace quiz::fuzzing {

// Cut at the first zero byte, every line end folded to LF, then each LF
// written as CR LF.
inline std::string LoadedTextOf(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::string lines;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    lines += bytes[i] == '\r' ? '\n' : bytes[i];
  }
  std::string text;
  for (const char c : lines) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return text;
}

}  // namespace quiz::fuzzing
