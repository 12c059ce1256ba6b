// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/source_encoding.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "authoring/encoding.h"
#include "authoring/lines.h"
#include "engine/windows1251.h"

namespace quiz::authoring {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";
constexpr std::string_view kSaveAsUtf8 =
    "сохраните файл в кодировке UTF-8 (в Блокноте: «Сохранить как», кодировка UTF-8)";

std::string ByteName(unsigned char byte) {
  char name[8];
  std::snprintf(name, sizeof name, "0x%02X", byte);
  return name;
}

// A word processor's file, an archive or any binary: no text to read.
std::optional<std::string> NotText(std::string_view bytes) {
  if (bytes.starts_with("PK\x03\x04")) {
    return "это не текстовый файл, а архив ZIP (так устроены и документы Word .docx): сохраните вопросы как "
           "обычный текст";
  }
  if (bytes.starts_with("\xD0\xCF\x11\xE0"))
    return "это не текстовый файл, а документ Word (.doc): сохраните вопросы как обычный текст";
  if (bytes.starts_with("%PDF")) return "это не текстовый файл, а PDF: сохраните вопросы как обычный текст";
  if (bytes.starts_with(kUtf16LittleMark) || bytes.starts_with(kUtf16BigMark)) return std::nullopt;
  if (bytes.find('\0') != std::string_view::npos) return "это не текстовый файл: в нём есть нулевые байты";
  return std::nullopt;
}

// UTF-16 to UTF-8; the byte-order mark says which way round, little-endian
// without one. A lone surrogate or an odd byte at the end is refused.
DecodedSource FromUtf16(std::string_view bytes) {
  bool big = false;
  if (bytes.starts_with(kUtf16BigMark)) {
    big = true;
    bytes.remove_prefix(2);
  } else if (bytes.starts_with(kUtf16LittleMark)) {
    bytes.remove_prefix(2);
  }
  DecodedSource decoded;
  decoded.utf8.reserve(bytes.size() * 3 / 2);
  int line = 1;
  const auto unit = [&](std::size_t i) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char32_t>(big ? (first << 8) | second : (second << 8) | first);
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    if (i + 1 == bytes.size()) return {{}, line, "в UTF-16 нечётное число байт: файл обрезан", {}};
    char32_t code = unit(i);
    if (code >= 0xD800 && code <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      return {{}, line, "в UTF-16 одинокая половина суррогатной пары: файл повреждён", {}};
    }
    if (code == U'\n') ++line;
    decoded.utf8 += Utf8Of(code);
  }
  return decoded;
}

// Whether Windows-1251 bytes read as Russian prose: small letters far
// outnumber capitals. KOI8-R read as Windows-1251 comes out the other way
// round, mostly capitals.
bool ReadsAsRussian(std::string_view bytes) {
  std::size_t small = 0;
  std::size_t capitals = 0;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0xE0 || byte == 0xB8) ++small;
    if ((byte >= 0xC0 && byte <= 0xDF) || byte == 0xA8) ++capitals;
  }
  return small > 0 && small >= 2 * capitals;
}

DecodedSource FromWindows1251(std::string_view bytes, bool guessed) {
  if (const std::size_t undefined = bytes.find('\x98'); undefined != std::string_view::npos) {
    return {{},
            LineOf(bytes, undefined),
            "байт 0x98 в Windows-1251 не определён: файл не в этой кодировке; " + std::string(kSaveAsUtf8),
            {}};
  }
  return {Windows1251ToUtf8(bytes), 0, {}, guessed ? "файл прочитан как Windows-1251" : ""};
}

DecodedSource Guessed(std::string bytes) {
  if (bytes.starts_with(kUtf16LittleMark) || bytes.starts_with(kUtf16BigMark)) return FromUtf16(bytes);
  const std::size_t invalid = FirstInvalidUtf8(bytes);
  if (invalid == std::string_view::npos) return {std::move(bytes), 0, {}, {}};
  const bool defined = bytes.find('\x98') == std::string::npos;
  if (!bytes.starts_with(kUtf8Mark) && defined && ReadsAsRussian(bytes)) return FromWindows1251(bytes, true);
  return {{},
          LineOf(bytes, invalid),
          "байт " + ByteName(static_cast<unsigned char>(bytes[invalid])) +
              " не из текста в UTF-8, и файл не похож на русский текст в Windows-1251 (может быть, он в KOI8-R): " +
              std::string(kSaveAsUtf8),
          {}};
}

}  // namespace

std::optional<SourceEncoding> EncodingNamed(std::string_view name) {
  std::string lower(name);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "utf-8" || lower == "utf8") return SourceEncoding::Utf8;
  if (lower == "windows-1251" || lower == "cp1251") return SourceEncoding::Windows1251;
  if (lower == "utf-16" || lower == "utf16") return SourceEncoding::Utf16;
  return std::nullopt;
}

DecodedSource DecodeSource(std::string bytes, std::optional<SourceEncoding> forced) {
  if (forced == SourceEncoding::Utf16) return FromUtf16(bytes);  // zero bytes are its own
  if (const std::optional<std::string> why = NotText(bytes)) return {{}, 0, *why, {}};
  if (!forced) return Guessed(std::move(bytes));
  switch (*forced) {
    case SourceEncoding::Utf16:
      return FromUtf16(bytes);
    case SourceEncoding::Windows1251:
      return FromWindows1251(bytes, false);
    case SourceEncoding::Utf8:
      break;
  }
  return {std::move(bytes), 0, {}, {}};  // refused, if it is not, by the reader's own check
}

}  // namespace quiz::authoring
