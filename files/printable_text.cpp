// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/printable_text.h"

#include <algorithm>
#include <cstdio>

#include "engine/utf8.h"
#include "engine/windows1251.h"

namespace quiz::files {
namespace {

bool IsHiddenControl(char32_t code) {
  return (code >= 0x80 && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

void AppendEscaped(std::string& out, const char* format, unsigned value) {
  char escaped[12];
  std::snprintf(escaped, sizeof escaped, format, value);
  out += escaped;
}

}  // namespace

std::string Utf8OfWindows1251(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char byte : bytes) utf8::Append(out, windows1251::ToUnicode(static_cast<unsigned char>(byte)));
  return out;
}

std::string PrintableText(std::string_view text, std::size_t most) {
  std::string out;
  out.reserve(std::min(text.size(), most) + 8);
  std::size_t shown = 0;
  for (std::size_t i = 0; i < text.size(); ++shown) {
    if (shown == most) return out + "…";
    const std::size_t at = i;
    const std::optional<char32_t> code = utf8::Decode(text, i);
    if (!code || *code < 0x20 || *code == 0x7F) {
      AppendEscaped(out, "\\x%02X", static_cast<unsigned char>(text[at]));
      if (!code) ++i;
    } else if (IsHiddenControl(*code)) {
      AppendEscaped(out, "\\u%04X", static_cast<unsigned>(*code));
    } else {
      out.append(text.substr(at, i - at));
    }
  }
  return out;
}

}  // namespace quiz::files
