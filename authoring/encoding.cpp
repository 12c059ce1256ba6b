// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

#include "engine/windows1251.h"

namespace quiz::authoring {
namespace {

// The upper half of the code page sorted by code point, for a binary search.
constexpr auto kByCodePoint = [] {
  std::array<std::pair<char32_t, unsigned char>, 128> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = {windows1251::kUpperHalf[i], static_cast<unsigned char>(0x80 + i)};
  }
  std::ranges::sort(table);
  return table;
}();

std::optional<char> ByteOf(char32_t code) {
  if (code < 0x80) return static_cast<char>(code);
  const auto* found = std::ranges::lower_bound(kByCodePoint, code, {}, &std::pair<char32_t, unsigned char>::first);
  if (found == kByCodePoint.end() || found->first != code) return std::nullopt;
  return static_cast<char>(found->second);
}

// Decodes one well-formed UTF-8 sequence at bytes[i], moving i past it;
// nothing for a malformed one (overlong, surrogate, beyond U+10FFFF, cut).
std::optional<char32_t> DecodeOne(std::string_view bytes, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int extra = 0;
  char32_t code = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, code = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (bytes.size() - i <= static_cast<std::size_t>(extra)) return std::nullopt;
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(bytes[i + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  i += extra + 1;
  return code;
}

std::string CodePointName(char32_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}

std::string Utf8OfCode(char32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// Why a character cannot go into a test, or nothing when it can.
std::optional<std::string> RefusalOf(char32_t code) {
  if (code == 0) return "нулевой символ: программы обрезают текст на нём";
  if (code == 0x98) return "символ U+0098: в Windows-1251 он не определён";
  if (ByteOf(code)) return std::nullopt;
  return "символ «" + Utf8OfCode(code) + "» (" + CodePointName(code) + ") нельзя записать в Windows-1251";
}

}  // namespace

std::vector<EncodingProblem> Utf8ToWindows1251InPlace(std::string& text) {
  // Each character takes at most as many bytes in the code page as in
  // UTF-8, so the result is written over what was read.
  const std::size_t skip = std::string_view(text).starts_with("\xEF\xBB\xBF") ? 3 : 0;
  std::vector<EncodingProblem> problems;
  int line = 1;
  int lastReported = 0;
  const auto report = [&](std::string message) {
    if (lastReported == line) return;
    problems.push_back({line, std::move(message)});
    lastReported = line;
  };
  std::size_t written = 0;
  for (std::size_t i = skip; i < text.size();) {
    const std::size_t at = i;
    const std::optional<char32_t> code = DecodeOne(text, i);
    if (!code) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[at]));
      report(std::string("байт ") + byte + " не из текста в UTF-8: сохраните файл в кодировке UTF-8");
      ++i;
      continue;
    }
    if (const auto refusal = RefusalOf(*code)) {
      report(*refusal);
    } else {
      text[written++] = *ByteOf(*code);
    }
    // Lines are counted as the readers count them: a lone CR ends one too.
    if (*code == U'\n' || (*code == U'\r' && (i == text.size() || text[i] != '\n'))) ++line;
  }
  text.resize(written);
  text.shrink_to_fit();
  return problems;
}

Recoded Utf8ToWindows1251(std::string_view utf8) {
  Recoded out{std::string(utf8), {}};
  out.problems = Utf8ToWindows1251InPlace(out.bytes);
  return out;
}

std::string Utf8Of(char32_t code) { return Utf8OfCode(code); }

std::size_t FirstInvalidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t at = i;
    if (!DecodeOne(bytes, i)) return at;
  }
  return std::string_view::npos;
}

bool IsUtf8WithLetters(std::string_view bytes) {
  bool multibyte = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t at = i;
    if (!DecodeOne(bytes, i)) return false;
    multibyte |= i - at > 1;
  }
  return multibyte;
}

std::string PrintableUtf8(std::string_view bytes, std::size_t most) {
  std::string out;
  std::size_t shown = 0;
  for (const char byte : bytes) {
    if (shown == most) return out + "...";
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code == 0x7F || code == 0x98) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
      out += escaped;
    } else {
      out += Utf8OfCode(windows1251::ToUnicode(code));
    }
    ++shown;
  }
  return out;
}

std::string Windows1251ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char byte : bytes) out += Utf8OfCode(windows1251::ToUnicode(static_cast<unsigned char>(byte)));
  return out;
}

}  // namespace quiz::authoring
