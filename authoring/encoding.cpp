// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

#include "engine/utf8.h"
#include "engine/windows1251.h"
#include "files/printable_text.h"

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

std::string CodePointName(char32_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}

// Why a character cannot go into a test, or nothing when it can.
std::optional<std::string> RefusalOf(char32_t code) {
  if (code == 0) return "нулевой символ: программы обрезают текст на нём";
  if (code == 0x98) return "символ U+0098: в Windows-1251 он не определён";
  if (ByteOf(code)) return std::nullopt;
  // Quoted printable: an override or a line separator shown raw would
  // turn or break the very line that names it.
  return "символ «" + files::PrintableText(Utf8Of(code)) + "» (" + CodePointName(code) +
         ") нельзя записать в Windows-1251";
}

}  // namespace

std::vector<Refusal> Utf8ToWindows1251InPlace(std::string& text) {
  // Each character takes at most as many bytes in the code page as in
  // UTF-8, so the result is written over what was read.
  const std::size_t skip = std::string_view(text).starts_with("\xEF\xBB\xBF") ? 3 : 0;
  std::vector<Refusal> problems;
  int line = 1;
  int lastReported = 0;
  const auto report = [&](std::string message) {
    if (lastReported == line) return;
    problems.push_back({.line = line, .question = 0, .why = std::move(message)});
    lastReported = line;
  };
  std::size_t written = 0;
  for (std::size_t i = skip; i < text.size();) {
    const std::size_t at = i;
    const std::optional<char32_t> code = utf8::Decode(text, i);
    if (!code) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[at]));
      report(std::string("байт ") + byte +
             " не из текста в UTF-8: сохраните файл в кодировке UTF-8 или укажите его кодировку (--encoding)");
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

std::string Utf8Of(char32_t code) {
  std::string out;
  utf8::Append(out, code);
  return out;
}

std::size_t FirstInvalidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t at = i;
    if (!utf8::Decode(bytes, i)) return at;
  }
  return std::string_view::npos;
}

bool IsUtf8WithLetters(std::string_view bytes) {
  bool multibyte = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t at = i;
    if (!utf8::Decode(bytes, i)) return false;
    multibyte |= i - at > 1;
  }
  return multibyte;
}

std::string PrintableUtf8(std::string_view bytes, std::size_t most) {
  return files::PrintableText(Windows1251ToUtf8(bytes), most);
}

std::string Windows1251ToUtf8(std::string_view bytes) { return files::Utf8OfWindows1251(bytes); }

}  // namespace quiz::authoring
