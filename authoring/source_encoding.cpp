// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/source_encoding.h"

#include <uchardet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "authoring/code_pages.h"
#include "authoring/encoding.h"
#include "authoring/russian_letters.h"
#include "engine/utf8.h"

namespace quiz::authoring {
namespace {

using enum SourceEncoding;

constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";
constexpr std::string_view kOrSaveAsUtf8 =
    "или сохраните файл в кодировке UTF-8 (в Блокноте: «Сохранить как», кодировка UTF-8)";

// Lines end as the readers end them: in CR LF, LF or a lone CR.
bool EndsLine(std::string_view bytes, std::size_t at) {
  return bytes[at] == '\n' || (bytes[at] == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n'));
}

int LineAt(std::string_view bytes, std::size_t offset) {
  int line = 1;
  for (std::size_t at = 0; at < offset; ++at) line += EndsLine(bytes, at) ? 1 : 0;
  return line;
}

std::string ByteName(unsigned char byte) {
  char name[8];
  std::snprintf(name, sizeof name, "0x%02X", byte);
  return name;
}

DecodedSource Refused(int line, std::string why) { return {{}, Refusal{line, 0, std::move(why)}, 0, {}, {}}; }

// ---- The charset detector ----

// What uchardet makes of the lines that hold bytes beyond ASCII, the first
// megabyte of them: more tells it no more, and it is the slowest step.
std::string DetectorSays(std::string_view bytes) {
  constexpr std::size_t kEnough = 1 << 20;
  const std::unique_ptr<uchardet, decltype(&uchardet_delete)> detector(uchardet_new(), &uchardet_delete);
  if (!detector) return {};
  std::size_t fed = 0;
  for (std::size_t start = 0; start < bytes.size() && fed < kEnough;) {
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size() - 1) + 1;
    const std::string_view line = bytes.substr(start, std::min(end - start, kEnough - fed));
    if (std::ranges::any_of(line, [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      if (uchardet_handle_data(detector.get(), line.data(), line.size()) != 0) return {};
      fed += line.size();
    }
    start = end;
  }
  uchardet_data_end(detector.get());
  const char* const name = uchardet_get_charset(detector.get());
  return name ? name : "";
}

// ---- UTF-16 ----

bool IsTextCharacter(char32_t code) {
  return (code >= 0x20 || code == U'\t' || code == U'\n' || code == U'\r' || code == U'\f') && code != 0xFFFE &&
         code != 0xFFFF;
}

// UTF-16 to UTF-8, after the byte-order mark if there is one. A lone
// surrogate or an odd byte at the end is refused, and where the encoding
// was only guessed (`onlyText`), any control character too.
DecodedSource FromUtf16(std::string_view bytes, bool big, bool onlyText) {
  if (bytes.starts_with(kUtf16BigMark) || bytes.starts_with(kUtf16LittleMark)) {
    big = bytes.starts_with(kUtf16BigMark);
    bytes.remove_prefix(2);
  }
  const std::string notUtf16 = ": файл повреждён или он не в UTF-16 (тогда укажите его кодировку: --encoding)";
  DecodedSource decoded;
  decoded.utf8.reserve(bytes.size() * 3 / 2);
  int line = 1;
  const auto unit = [&](std::size_t i) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char32_t>(big ? (first << 8) | second : (second << 8) | first);
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    if (i + 1 == bytes.size()) return Refused(line, "в UTF-16 нечётное число байт" + notUtf16);
    char32_t code = unit(i);
    if (code >= 0xD800 && code <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      return Refused(line, "в UTF-16 одинокая половина суррогатной пары" + notUtf16);
    }
    if (onlyText && !IsTextCharacter(code)) return Refused(line, "управляющий символ" + notUtf16);
    if (code == U'\n' || (code == U'\r' && (i + 3 >= bytes.size() || unit(i + 2) != U'\n'))) ++line;
    utf8::Append(decoded.utf8, code);
  }
  return decoded;
}

struct ZeroPlaces {
  std::size_t even = 0, odd = 0;
};

ZeroPlaces ZerosOf(std::string_view bytes) {
  ZeroPlaces zeros;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\0') ++(i % 2 == 0 ? zeros.even : zeros.odd);
  }
  return zeros;
}

// Text in UTF-16 without a byte-order mark has the zero high bytes of its
// ASCII characters all on one side, the odd places for little-endian.
DecodedSource FromUtf16WithoutMark(std::string_view bytes, ZeroPlaces zeros) {
  const std::string hint =
      "это не текстовый файл: в нём есть нулевые байты (если это текст в UTF-16, укажите --encoding utf-16)";
  if (bytes.size() % 2 != 0 || (zeros.even > 0) == (zeros.odd > 0)) return Refused(0, hint);
  const bool big = zeros.even > 0;
  DecodedSource decoded = FromUtf16(bytes, big, true);
  if (decoded.refused) return Refused(decoded.refused->line, hint);
  decoded.note =
      std::string("файл прочитан как UTF-16 ") + (big ? "big-endian" : "little-endian") + " без метки порядка байт";
  return decoded;
}

// ---- UTF-8 and its lines ----

// Which lines are well-formed UTF-8 with characters beyond ASCII, and which
// are not UTF-8 at all, from one pass; it stops where both are known.
struct Utf8Lines {
  int firstUtf8 = 0;        // the first line holding UTF-8 beyond ASCII, and nothing that is not UTF-8
  int firstCyrillic = 0;    // the same, holding a Cyrillic letter
  int firstNotUtf8 = 0;     // the first line with a byte that is no part of UTF-8
  unsigned char notUtf8{};  // that byte
  bool AllUtf8() const { return firstNotUtf8 == 0; }
  bool Mixed() const { return firstUtf8 != 0 && firstNotUtf8 != 0; }
};

Utf8Lines LinesOf(std::string_view bytes) {
  Utf8Lines lines;
  int line = 1;
  bool beyondAscii = false, cyrillic = false, broken = false;
  unsigned char brokenByte = 0;
  const auto endLine = [&] {
    if (broken && lines.firstNotUtf8 == 0) lines.firstNotUtf8 = line, lines.notUtf8 = brokenByte;
    if (!broken && beyondAscii && lines.firstUtf8 == 0) lines.firstUtf8 = line;
    if (!broken && cyrillic && lines.firstCyrillic == 0) lines.firstCyrillic = line;
    beyondAscii = cyrillic = broken = false;
    ++line;
  };
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t at = i;
    const std::optional<char32_t> code = utf8::Decode(bytes, i);
    if (!code) {
      if (!broken) brokenByte = static_cast<unsigned char>(bytes[at]);
      broken = true;
      ++i;
    } else if (EndsLine(bytes, at)) {
      endLine();
      if (lines.Mixed() && lines.firstCyrillic != 0) return lines;
    } else if (*code >= 0x80) {
      beyondAscii = true;
      cyrillic |= *code >= 0x400 && *code <= 0x4FF;
    }
  }
  endLine();
  return lines;
}

DecodedSource RefusedAsMixed(const Utf8Lines& lines) {
  const std::string advice =
      ": части файла сохранены в разных кодировках; сохраните его целиком в UTF-8 "
      "(или в одной кодировке и укажите её: --encoding)";
  if (lines.firstUtf8 < lines.firstNotUtf8) {
    return Refused(lines.firstNotUtf8, "строка не в UTF-8 (байт " + ByteName(lines.notUtf8) + "), а строка " +
                                           std::to_string(lines.firstUtf8) + " в UTF-8" + advice);
  }
  return Refused(lines.firstUtf8, "строка в UTF-8, а строка " + std::to_string(lines.firstNotUtf8) +
                                      " в однобайтовой кодировке (байт " + ByteName(lines.notUtf8) + ")" + advice);
}

// ---- The encodings as told and as named ----

DecodedSource FromNamedCodePage(std::string_view bytes, SourceEncoding encoding) {
  const CodePage& page = PageOf(encoding);
  const Histogram counts = HistogramOf(bytes);
  const Utf8Lines lines = LinesOf(bytes);
  if (const std::size_t undefined = FirstUndefined(bytes, page, counts); undefined != std::string_view::npos) {
    const std::string why = "байт " + ByteName(static_cast<unsigned char>(bytes[undefined])) + " в " +
                            ShownNameOf(encoding) + " не определён: файл не в этой кодировке; ";
    if (lines.AllUtf8() && lines.firstCyrillic != 0) {
      return Refused(LineAt(bytes, undefined), why + "это текст в UTF-8: уберите " + OptionOf(encoding));
    }
    return Refused(LineAt(bytes, undefined), why + "укажите его кодировку (--encoding) " + std::string(kOrSaveAsUtf8));
  }
  DecodedSource decoded{FromCodePage(bytes, page, counts), std::nullopt, 0, {}, {}};
  if (lines.firstCyrillic != 0) {
    decoded.warningLine = lines.AllUtf8() ? 0 : lines.firstCyrillic;
    decoded.warning = std::string(lines.AllUtf8() ? "файл" : "строка") + " — текст в UTF-8 с русскими буквами, а " +
                      OptionOf(encoding) + " велит читать его как " + ShownNameOf(encoding) +
                      ": буквы будут искажены; если он в UTF-8, уберите --encoding";
  }
  return decoded;
}

DecodedSource FromNamedUtf8(std::string bytes) {
  const Utf8Lines lines = LinesOf(bytes);
  if (lines.AllUtf8()) return {std::move(bytes), std::nullopt, 0, {}, {}};
  return Refused(lines.firstNotUtf8, "байт " + ByteName(lines.notUtf8) +
                                         " не из текста в UTF-8, а указано --encoding utf-8: укажите настоящую "
                                         "кодировку файла (--encoding windows-1251 или другую) " +
                                         std::string(kOrSaveAsUtf8));
}

// "KOI8-R" or "IBM866 (DOS) или MacCyrillic", as `name` gives each.
std::string EitherOf(const LetterVerdict& letters, std::string (*name)(SourceEncoding)) {
  std::string names = name(*letters.best);
  for (std::size_t i = 0; i < letters.alike.size(); ++i) {
    names += (i + 1 == letters.alike.size() ? " или " : ", ") + name(letters.alike[i]);
  }
  return names;
}

// A single-byte code page, where the detector and the letters agree on one.
DecodedSource FromToldCodePage(std::string_view bytes) {
  const Histogram counts = HistogramOf(bytes);
  const LetterVerdict letters = ByLetterFrequencies(counts);
  const std::string detected = DetectorSays(bytes);
  const std::optional<SourceEncoding> detector = EncodingOfDetectorName(detected);
  if (detector && letters.Confirms(*detector)) {
    DecodedSource decoded{FromCodePage(bytes, PageOf(*detector), counts), std::nullopt, 0, {}, {}};
    const std::string how = "файл прочитан как " + ShownNameOf(*detector);
    // Notepad's "ANSI" is the ordinary case; any other code page is rare
    // enough to be worth a look.
    (*detector == Windows1251 ? decoded.note : decoded.warning) = how;
    return decoded;
  }
  std::string why = "файл не в UTF-8, и его кодировку не определить уверенно";
  if (letters.best) {
    why += ": по частоте русских букв это " + EitherOf(letters, ShownNameOf) + ", а по распознавателю кодировок — " +
           (detector           ? ShownNameOf(*detector)
            : detected.empty() ? std::string("неизвестно что")
                               : detected) +
           "; если текст в " + EitherOf(letters, ShownNameOf) + ", укажите " + EitherOf(letters, OptionOf) + ", ";
  } else {
    why += " (русского текста ни в одной из кодировок " + std::string(CodePageNames()) +
           " в нём не видно); укажите кодировку (--encoding) ";
  }
  return Refused(0, why + std::string(kOrSaveAsUtf8));
}

// A page of HTML, as a word processor saves a document "as a web page" or
// the report is saved, or a piece of one copied out: a page's own markup
// at the start, after a byte-order mark and blanks. No source of questions
// begins so (a GIFT question in [html] begins with its text's tags, such as
// <p> or <b>, which are not among these).
bool IsWebPage(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::size_t start = bytes.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  std::string head(bytes.substr(start, 15));
  std::ranges::transform(head, head.begin(), [](unsigned char c) { return std::tolower(c); });
  if (head.starts_with("<!doctype html")) return true;
  for (const std::string_view tag : {"<html", "<head", "<body", "<meta", "<title", "<table", "<style"}) {
    if (!head.starts_with(tag) || head.size() == tag.size()) continue;
    const char after = head[tag.size()];
    if (after == '>' || after == ' ' || after == '/' || after == '\t' || after == '\r' || after == '\n') return true;
  }
  return false;
}

// A word processor's document saved as one XML file: a flat OpenDocument
// (.fodt) or Word's XML, its root element in the first few kilobytes.
const char* FlatDocumentOf(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::string_view head = bytes.substr(0, 4096);
  if (!head.starts_with("<?xml") && !head.starts_with("<")) return nullptr;
  if (head.find("<office:document") != std::string_view::npos) {
    return "это плоский документ OpenDocument (.fodt), одним файлом XML: сохраните его в LibreOffice как .odt или "
           ".docx";
  }
  if (head.find("<w:wordDocument") != std::string_view::npos ||
      head.find("progid=\"Word.Document\"") != std::string_view::npos) {
    return "это документ Word в формате XML одним файлом: сохраните его в Word как .docx";
  }
  return nullptr;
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
  if (const char* flat = FlatDocumentOf(bytes)) return flat;
  if (IsWebPage(bytes)) {
    return "это не текстовый файл, а страница HTML (веб-страница или отчёт); тест делается из текста GIFT или "
           "Aiken или из документа .docx, .docm, .odt: сохраните вопросы так";
  }
  return std::nullopt;
}

bool HasUtf16Mark(std::string_view bytes) {
  return bytes.starts_with(kUtf16LittleMark) || bytes.starts_with(kUtf16BigMark);
}

DecodedSource Told(std::string bytes) {
  if (HasUtf16Mark(bytes)) return FromUtf16(bytes, false, false);
  const Utf8Lines lines = LinesOf(bytes);
  // UTF-16 has a zero byte in every ASCII character, its blanks and line
  // ends; a stray zero or two in well-formed UTF-8 leaves it UTF-8, and the
  // reader refuses the zero itself, naming its line.
  if (const ZeroPlaces zeros = ZerosOf(bytes);
      zeros.even + zeros.odd > 0 && !(lines.AllUtf8() && (zeros.even + zeros.odd) * 64 < bytes.size())) {
    return FromUtf16WithoutMark(bytes, zeros);
  }
  if (lines.AllUtf8()) return {std::move(bytes), std::nullopt, 0, {}, {}};
  if (lines.Mixed()) return RefusedAsMixed(lines);
  return FromToldCodePage(bytes);
}

}  // namespace

DecodedSource DecodeSource(std::string bytes, std::optional<SourceEncoding> forced) {
  if (const std::optional<std::string> why = NotText(bytes)) return Refused(0, *why);
  if (forced == Utf16) {
    const ZeroPlaces zeros = ZerosOf(bytes);
    return FromUtf16(bytes, zeros.even > zeros.odd, false);
  }
  if (!forced) return Told(std::move(bytes));
  if (std::memchr(bytes.data(), 0, bytes.size()) != nullptr) {
    return Refused(0, "в файле есть нулевые байты, а указано " + OptionOf(*forced) +
                          ": если это текст в UTF-16, укажите --encoding utf-16");
  }
  if (forced == Utf8) return FromNamedUtf8(std::move(bytes));
  return FromNamedCodePage(bytes, *forced);
}

EncodedSource EncodeSource(std::string_view utf8, SourceEncoding encoding, bool bigEndian) {
  const auto notEncoded = [encoding](int line) {
    return EncodedSource{
        {}, Refusal{line, 0, "в строке символ, которого нет в кодировке " + std::string(OptionNameOf(encoding))}};
  };
  EncodedSource encoded;
  if (encoding == Utf8) {
    const std::size_t invalid = FirstInvalidUtf8(utf8);
    if (invalid != std::string_view::npos) return notEncoded(LineAt(utf8, invalid));
    encoded.bytes = utf8;
    return encoded;
  }
  // A code page's byte of each character it holds, found by search in its
  // 128 upper characters: a handful of comparisons for a Russian letter.
  const CodePage* page = encoding == Utf16 ? nullptr : &PageOf(encoding);
  const auto unit = [&](char32_t value) {
    const auto high = static_cast<char>(value >> 8), low = static_cast<char>(value & 0xFF);
    encoded.bytes.append(1, bigEndian ? high : low).append(1, bigEndian ? low : high);
  };
  encoded.bytes.reserve(utf8.size() * (page == nullptr ? 2 : 1));
  int line = 1;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t at = i;
    const std::optional<char32_t> code = utf8::Decode(utf8, i);
    if (!code) return notEncoded(LineAt(utf8, at));
    if (EndsLine(utf8, at)) ++line;
    if (page == nullptr) {
      if (*code < 0x10000) {
        unit(*code);
      } else {
        unit(0xD800 + ((*code - 0x10000) >> 10));
        unit(0xDC00 + ((*code - 0x10000) & 0x3FF));
      }
    } else if (*code < 0x80) {
      encoded.bytes += static_cast<char>(*code);
    } else {
      const auto found = std::ranges::find(page->upper, *code);
      if (found == page->upper.end()) return notEncoded(line);
      encoded.bytes += static_cast<char>(0x80 + (found - page->upper.begin()));
    }
  }
  return encoded;
}

}  // namespace quiz::authoring
