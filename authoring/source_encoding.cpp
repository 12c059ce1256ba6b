// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/source_encoding.h"

#include <iconv.h>
#include <uchardet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "authoring/encoding.h"
#include "engine/utf8.h"
#include "engine/windows1251.h"

namespace quiz::authoring {
namespace {

using enum SourceEncoding;

constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";
constexpr std::string_view kOrSaveAsUtf8 =
    "или сохраните файл в кодировке UTF-8 (в Блокноте: «Сохранить как», кодировка UTF-8)";

struct EncodingName {
  SourceEncoding encoding;
  std::string_view option;  // as --encoding takes it and a hint names it
  std::string_view shown;   // as a message names it
};

constexpr std::array kNames = {
    EncodingName{Utf8, "utf-8", "UTF-8"},
    EncodingName{Windows1251, "windows-1251", "Windows-1251"},
    EncodingName{Utf16, "utf-16", "UTF-16"},
    EncodingName{Koi8r, "koi8-r", "KOI8-R"},
    EncodingName{Ibm866, "ibm866", "IBM866 (DOS)"},
    EncodingName{Iso8859_5, "iso-8859-5", "ISO-8859-5"},
    EncodingName{MacCyrillic, "maccyrillic", "MacCyrillic"},
};

const EncodingName& NameOf(SourceEncoding encoding) {
  return *std::ranges::find(kNames, encoding, &EncodingName::encoding);
}

std::string Shown(SourceEncoding encoding) { return std::string(NameOf(encoding).shown); }

std::string Option(SourceEncoding encoding) { return "--encoding " + std::string(NameOf(encoding).option); }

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

DecodedSource Refused(int line, std::string why) { return {{}, line, std::move(why), 0, {}, {}}; }

// ---- Single-byte code pages ----

// The characters of a code page's bytes 0x80..0xFF; 0 where it has none, or
// only a control that no text holds.
using UpperHalf = std::array<char32_t, 128>;

UpperHalf Windows1251Half() {
  UpperHalf half = windows1251::kUpperHalf;
  half[0x98 - 0x80] = 0;  // kept by the engine for a round trip, but no character
  return half;
}

// The other tables come from the C library's iconv, which every system has,
// asked once for each byte.
UpperHalf IconvHalf(const char* name) {
  UpperHalf half{};
  const iconv_t converter = iconv_open("UTF-32LE", name);
  if (converter == reinterpret_cast<iconv_t>(-1)) return half;
  for (std::size_t i = 0; i < half.size(); ++i) {
    char in = static_cast<char>(0x80 + i);
    unsigned char out[4] = {};
    char* inAt = &in;
    char* outAt = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1) || outLeft != 0) continue;
    const char32_t code = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
    if (code >= 0x80 && code <= 0x9F) continue;
    half[i] = code;
  }
  iconv_close(converter);
  return half;
}

struct CodePage {
  SourceEncoding encoding;
  UpperHalf upper;
};

const std::array<CodePage, 5>& CodePages() {
  static const std::array<CodePage, 5> pages = {{
      {Windows1251, Windows1251Half()},
      {Koi8r, IconvHalf("KOI8-R")},
      {Ibm866, IconvHalf("IBM866")},
      {Iso8859_5, IconvHalf("ISO-8859-5")},
      {MacCyrillic, IconvHalf("MACCYRILLIC")},
  }};
  return pages;
}

const CodePage& PageOf(SourceEncoding encoding) {
  return *std::ranges::find(CodePages(), encoding, &CodePage::encoding);
}

char32_t CharacterOf(const CodePage& page, unsigned char byte) { return byte < 0x80 ? byte : page.upper[byte - 0x80]; }

using Histogram = std::array<std::size_t, 256>;

Histogram HistogramOf(std::string_view bytes) {
  Histogram counts{};
  for (const char byte : bytes) ++counts[static_cast<unsigned char>(byte)];
  return counts;
}

// The first byte the page has no character for; npos for none.
std::size_t FirstUndefined(std::string_view bytes, const CodePage& page, const Histogram& counts) {
  std::array<bool, 256> undefined{};
  bool any = false;
  for (std::size_t byte = 0x80; byte < 256; ++byte) {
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
    utf8Of[byte] = Utf8Of(CharacterOf(page, static_cast<unsigned char>(byte)));
    size += counts[byte] * utf8Of[byte].size();
  }
  std::string out;
  out.reserve(size);
  for (const char byte : bytes) out += utf8Of[static_cast<unsigned char>(byte)];
  return out;
}

// ---- Russian letter frequencies ----

// How often each letter а..я, then ё, stands in Russian prose, per
// thousand letters.
constexpr std::array<double, 33> kLetterFrequency = {
    80.1, 15.9, 45.4, 17.0, 29.8, 84.5, 9.4,  16.5, 73.5, 12.1, 34.9, 44.0, 32.1, 67.0, 109.7, 28.1, 47.3,
    54.7, 62.6, 26.2, 2.6,  9.7,  4.8,  14.4, 7.3,  3.6,  0.4,  19.0, 17.4, 3.2,  6.4,  20.1,  1.0,
};

// The letter's place in kLetterFrequency, either case; -1 for no Russian letter.
int RussianLetter(char32_t code) {
  if (code >= U'а' && code <= U'я') return static_cast<int>(code - U'а');
  if (code >= U'А' && code <= U'Я') return static_cast<int>(code - U'А');
  if (code == U'ё' || code == U'Ё') return 32;
  return -1;
}

// Characters a Russian text holds besides its letters, each with its share
// among the characters beyond ASCII: quotes, dashes, the number sign, a
// no-break space, a few signs, and the letters of Ukrainian and
// Belarusian. Each is a class of its own, so that a text with far too many
// of one (MacCyrillic's capitals read as Windows-1251 quotes) stands out.
struct CommonCharacter {
  char32_t code;
  double share;
};

constexpr std::array kCommon = {
    CommonCharacter{U'«', 0.003},       CommonCharacter{U'»', 0.003},      CommonCharacter{U'—', 0.003},
    CommonCharacter{U'–', 0.001},       CommonCharacter{U'\u00A0', 0.001}, CommonCharacter{U'…', 0.0005},
    CommonCharacter{U'№', 0.0005},      CommonCharacter{U'“', 0.0003},     CommonCharacter{U'”', 0.0003},
    CommonCharacter{U'„', 0.0003},      CommonCharacter{U'‘', 0.0002},     CommonCharacter{U'’', 0.0002},
    CommonCharacter{U'•', 0.0002},      CommonCharacter{U'°', 0.0001},     CommonCharacter{U'©', 0.0001},
    CommonCharacter{U'®', 0.0001},      CommonCharacter{U'±', 0.0001},     CommonCharacter{U'§', 0.0001},
    CommonCharacter{U'\u00AD', 0.0001}, CommonCharacter{U'І', 0.0002},     CommonCharacter{U'і', 0.0002},
    CommonCharacter{U'Ї', 0.0002},      CommonCharacter{U'ї', 0.0002},     CommonCharacter{U'Є', 0.0002},
    CommonCharacter{U'є', 0.0002},      CommonCharacter{U'Ґ', 0.0002},     CommonCharacter{U'ґ', 0.0002},
    CommonCharacter{U'Ў', 0.0002},      CommonCharacter{U'ў', 0.0002},
};
constexpr double kOtherShare = 0.001;

constexpr double kLettersShare = [] {
  double rest = 1 - kOtherShare;
  for (const CommonCharacter& common : kCommon) rest -= common.share;
  return rest;
}();

// What a character beyond ASCII is in a Russian text: one of the 33
// letters, either case, one of the other characters it commonly holds, or
// anything else.
constexpr std::size_t kFirstCommonClass = kLetterFrequency.size();
constexpr std::size_t kOtherClass = kFirstCommonClass + kCommon.size();
constexpr std::size_t kClasses = kOtherClass + 1;

std::size_t ClassOf(char32_t code) {
  if (const int letter = RussianLetter(code); letter >= 0) return static_cast<std::size_t>(letter);
  const auto* common = std::ranges::find(kCommon, code, &CommonCharacter::code);
  return common == kCommon.end() ? kOtherClass : kFirstCommonClass + static_cast<std::size_t>(common - kCommon.begin());
}

double ExpectedShare(std::size_t kind) {
  if (kind < kFirstCommonClass) return kLetterFrequency[kind] / 1000 * kLettersShare;
  return kind == kOtherClass ? kOtherShare : kCommon[kind - kFirstCommonClass].share;
}

// How far the characters a page makes of the bytes beyond ASCII stand from
// those of Russian prose: the Kullback-Leibler divergence of their shares
// from the expected ones, less the bias of a short text; infinite where the
// page lacks a byte.
double DivergenceFromRussian(const CodePage& page, const Histogram& counts, std::size_t high) {
  std::array<std::size_t, kClasses> byClass{};
  for (std::size_t byte = 0x80; byte < 256; ++byte) {
    if (counts[byte] == 0) continue;
    const char32_t code = page.upper[byte - 0x80];
    if (code == 0) return std::numeric_limits<double>::infinity();
    byClass[ClassOf(code)] += counts[byte];
  }
  double divergence = 0;
  std::size_t seen = 0;
  for (std::size_t kind = 0; kind < kClasses; ++kind) {
    if (byClass[kind] == 0) continue;
    const double share = static_cast<double>(byClass[kind]) / static_cast<double>(high);
    divergence += share * std::log(share / ExpectedShare(kind));
    ++seen;
  }
  // A short text shows fewer letters than its language has, which alone
  // would put it far from Russian: less the bias of so few (Miller and
  // Madow's correction), a question of a line reads as near as a page.
  return divergence - static_cast<double>(seen - 1) / (2 * static_cast<double>(high));
}

// A Russian text of some pages is near 0.1 from Russian prose, a line of it
// near 0.6; letters in a wrong order of the alphabet, or a few letters of
// another language (French in Latin-1), are above 1.
double FarthestRussian(std::size_t high) { return 0.5 + 2 / std::sqrt(static_cast<double>(high)); }
// The detector's page may read a little less like Russian than the best
// one: MacCyrillic and Windows-1251 share their small letters, and
// MacCyrillic's capitals are Windows-1251's quotes and dashes.
constexpr double kDetectorLeeway = 0.15;

// Which case the letters a page makes of the text are in.
struct LetterCases {
  bool small = false, capitals = false;
};

LetterCases CasesOf(const CodePage& page, const Histogram& counts) {
  LetterCases cases;
  for (std::size_t byte = 0x80; byte < 256; ++byte) {
    const char32_t code = page.upper[byte - 0x80];
    if (counts[byte] == 0 || RussianLetter(code) < 0) continue;
    (code >= U'а' || code == U'ё' ? cases.small : cases.capitals) = true;
  }
  return cases;
}

struct LetterVerdict {
  std::array<double, 5> divergence{};  // of each of CodePages()
  std::array<LetterCases, 5> cases{};  // of each of CodePages()
  double farthest = 0;                 // that still reads as Russian, for a text of this length
  std::optional<SourceEncoding> best;  // nothing when no code page makes a Russian text of it
  std::vector<SourceEncoding> alike;   // others that read near as well

  // Whether a page reads the text as Russian, and near as well as the best
  // one.
  bool Plausible(std::size_t page) const {
    return best && divergence[page] <= farthest && divergence[page] <= divergence[IndexOf(*best)] + kDetectorLeeway;
  }
  // Whether the page the detector names is plausible and no case swap of
  // it is: small letters alone in one page are capitals alone in another
  // (Windows-1251 and KOI8-R), which the detector cannot tell apart, nor
  // the letters of a short text.
  bool Confirms(SourceEncoding told) const {
    const std::size_t page = IndexOf(told);
    if (!Plausible(page)) return false;
    for (std::size_t other = 0; other < cases.size(); ++other) {
      const bool swapped = cases[page].small != cases[other].small && cases[page].capitals != cases[other].capitals &&
                           cases[page].small != cases[page].capitals;
      if (other != page && swapped && Plausible(other)) return false;
    }
    return true;
  }
  static std::size_t IndexOf(SourceEncoding encoding) {
    return static_cast<std::size_t>(std::ranges::find(CodePages(), encoding, &CodePage::encoding) -
                                    CodePages().begin());
  }
};

// The code page in which the bytes beyond ASCII read most like Russian
// letters, case aside, so that a text in capitals alone is judged as well
// as one in small letters.
LetterVerdict ByLetterFrequencies(const Histogram& counts) {
  LetterVerdict verdict;
  std::size_t high = 0;
  for (std::size_t byte = 0x80; byte < 256; ++byte) high += counts[byte];
  if (high == 0) return verdict;
  const std::array<CodePage, 5>& pages = CodePages();
  std::size_t best = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    verdict.divergence[i] = DivergenceFromRussian(pages[i], counts, high);
    verdict.cases[i] = CasesOf(pages[i], counts);
    if (verdict.divergence[i] < verdict.divergence[best]) best = i;
  }
  verdict.farthest = FarthestRussian(high);
  if (verdict.divergence[best] > verdict.farthest) return verdict;
  verdict.best = pages[best].encoding;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i != best && verdict.Plausible(i)) verdict.alike.push_back(pages[i].encoding);
  }
  return verdict;
}

// ---- The charset detector ----

std::optional<SourceEncoding> EncodingOfDetectorName(std::string_view name) {
  std::string upper(name);
  std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return std::toupper(c); });
  if (upper == "WINDOWS-1251") return Windows1251;
  if (upper == "KOI8-R") return Koi8r;
  if (upper == "IBM866") return Ibm866;
  if (upper == "ISO-8859-5") return Iso8859_5;
  if (upper == "MAC-CYRILLIC" || upper == "X-MAC-CYRILLIC") return MacCyrillic;
  return std::nullopt;
}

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
  if (!decoded.refusal.empty()) return Refused(decoded.refusedLine, hint);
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
    const std::string why = "байт " + ByteName(static_cast<unsigned char>(bytes[undefined])) + " в " + Shown(encoding) +
                            " не определён: файл не в этой кодировке; ";
    if (lines.AllUtf8() && lines.firstCyrillic != 0) {
      return Refused(LineAt(bytes, undefined), why + "это текст в UTF-8: уберите " + Option(encoding));
    }
    return Refused(LineAt(bytes, undefined), why + "укажите его кодировку (--encoding) " + std::string(kOrSaveAsUtf8));
  }
  DecodedSource decoded{FromCodePage(bytes, page, counts), 0, {}, 0, {}, {}};
  if (lines.firstCyrillic != 0) {
    decoded.warningLine = lines.AllUtf8() ? 0 : lines.firstCyrillic;
    decoded.warning = std::string(lines.AllUtf8() ? "файл" : "строка") + " — текст в UTF-8 с русскими буквами, а " +
                      Option(encoding) + " велит читать его как " + Shown(encoding) +
                      ": буквы будут искажены; если он в UTF-8, уберите --encoding";
  }
  return decoded;
}

DecodedSource FromNamedUtf8(std::string bytes) {
  const Utf8Lines lines = LinesOf(bytes);
  if (lines.AllUtf8()) return {std::move(bytes), 0, {}, 0, {}, {}};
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
    DecodedSource decoded{FromCodePage(bytes, PageOf(*detector), counts), 0, {}, 0, {}, {}};
    const std::string how = "файл прочитан как " + Shown(*detector);
    // Notepad's "ANSI" is the ordinary case; any other code page is rare
    // enough to be worth a look.
    (*detector == Windows1251 ? decoded.note : decoded.warning) = how;
    return decoded;
  }
  std::string why = "файл не в UTF-8, и его кодировку не определить уверенно";
  if (letters.best) {
    why += ": по частоте русских букв это " + EitherOf(letters, Shown) + ", а по распознавателю кодировок — " +
           (detector           ? Shown(*detector)
            : detected.empty() ? std::string("неизвестно что")
                               : detected) +
           "; если текст в " + EitherOf(letters, Shown) + ", укажите " + EitherOf(letters, Option) + ", ";
  } else {
    why +=
        " (русского текста ни в одной из кодировок Windows-1251, KOI8-R, IBM866, ISO-8859-5, MacCyrillic в нём "
        "не видно); укажите кодировку (--encoding) ";
  }
  return Refused(0, why + std::string(kOrSaveAsUtf8));
}

// A page of HTML, as a word processor saves a document "as a web page" or
// the report is saved: its markup at the start, after a byte-order mark and
// blanks. No source of questions begins so.
bool IsWebPage(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::size_t start = bytes.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  std::string head(bytes.substr(start, 14));
  std::ranges::transform(head, head.begin(), [](unsigned char c) { return std::tolower(c); });
  return head.starts_with("<!doctype html") || head.starts_with("<html");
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
  if (IsWebPage(bytes)) {
    return "это не текстовый файл, а страница HTML (веб-страница или отчёт): сохраните вопросы как обычный текст "
           "или документ .docx";
  }
  return std::nullopt;
}

bool HasUtf16Mark(std::string_view bytes) {
  return bytes.starts_with(kUtf16LittleMark) || bytes.starts_with(kUtf16BigMark);
}

DecodedSource Told(std::string bytes) {
  if (HasUtf16Mark(bytes)) return FromUtf16(bytes, false, false);
  if (const ZeroPlaces zeros = ZerosOf(bytes); zeros.even + zeros.odd > 0) return FromUtf16WithoutMark(bytes, zeros);
  const Utf8Lines lines = LinesOf(bytes);
  if (lines.AllUtf8()) return {std::move(bytes), 0, {}, 0, {}, {}};
  if (lines.Mixed()) return RefusedAsMixed(lines);
  return FromToldCodePage(bytes);
}

}  // namespace

std::optional<SourceEncoding> EncodingNamed(std::string_view name) {
  std::string lower(name);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const EncodingName& known : kNames) {
    if (lower == known.option) return known.encoding;
  }
  if (lower == "utf8") return Utf8;
  if (lower == "cp1251") return Windows1251;
  if (lower == "utf16") return Utf16;
  if (lower == "koi8r") return Koi8r;
  if (lower == "cp866") return Ibm866;
  if (lower == "iso8859-5") return Iso8859_5;
  if (lower == "mac-cyrillic" || lower == "x-mac-cyrillic") return MacCyrillic;
  return std::nullopt;
}

std::string_view OptionNameOf(SourceEncoding encoding) { return NameOf(encoding).option; }

std::string_view EncodingNames() { return "utf-8, windows-1251, utf-16, koi8-r, ibm866, iso-8859-5 или maccyrillic"; }

DecodedSource DecodeSource(std::string bytes, std::optional<SourceEncoding> forced) {
  if (const std::optional<std::string> why = NotText(bytes)) return Refused(0, *why);
  if (forced == Utf16) {
    const ZeroPlaces zeros = ZerosOf(bytes);
    return FromUtf16(bytes, zeros.even > zeros.odd, false);
  }
  if (!forced) return Told(std::move(bytes));
  if (std::memchr(bytes.data(), 0, bytes.size()) != nullptr) {
    return Refused(0, "в файле есть нулевые байты, а указано " + Option(*forced) +
                          ": если это текст в UTF-16, укажите --encoding utf-16");
  }
  if (forced == Utf8) return FromNamedUtf8(std::move(bytes));
  return FromNamedCodePage(bytes, *forced);
}

EncodedSource EncodeSource(std::string_view utf8, SourceEncoding encoding, bool bigEndian) {
  EncodedSource encoded;
  if (encoding == Utf8) {
    if (FirstInvalidUtf8(utf8) != std::string_view::npos) encoded.refusedLine = LineAt(utf8, FirstInvalidUtf8(utf8));
    if (encoded.refusedLine == 0) encoded.bytes = utf8;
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
    if (!code) return {{}, LineAt(utf8, at)};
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
      if (found == page->upper.end()) return {{}, line};
      encoded.bytes += static_cast<char>(0x80 + (found - page->upper.begin()));
    }
  }
  return encoded;
}

}  // namespace quiz::authoring
