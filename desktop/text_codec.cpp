// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/text_codec.h"

#include <QList>
#include <algorithm>
#include <array>
#include <memory>

#include "engine/windows1251.h"

namespace quiz::desktop {

namespace {

// The UTF-16 unit of each byte.
constexpr std::array<char16_t, 256> kUnits = [] {
  std::array<char16_t, 256> units{};
  for (int byte = 0; byte < 256; ++byte) {
    units[static_cast<std::size_t>(byte)] =
        static_cast<char16_t>(windows1251::ToUnicode(static_cast<unsigned char>(byte)));
  }
  return units;
}();

// The byte of each UTF-16 unit, '?' for those the code page lacks.
const std::array<char, 65536>& Bytes() {
  static const auto bytes = [] {
    auto table = std::make_unique<std::array<char, 65536>>();
    table->fill(windows1251::kUnmappable);
    for (int byte = 0; byte < 256; ++byte) (*table)[kUnits[static_cast<std::size_t>(byte)]] = static_cast<char>(byte);
    return table;
  }();
  return *bytes;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

QString Decode(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  for (const char byte : bytes) *out++ = kUnits[static_cast<unsigned char>(byte)];
  return text;
}

// Where a long line may break: after a blank no further back than this.
constexpr qsizetype kBlankReach = 256;

// Encodes in one pass; with crLf, each LF becomes CR LF. A character beyond
// the code page, a surrogate pair included, becomes one '?'.
std::string Encode(const QString& text, bool crLf) {
  const std::array<char, 65536>& table = Bytes();
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()) +
                (crLf ? static_cast<std::size_t>(text.count(QChar(u'\n'))) : 0));
  const auto* units = reinterpret_cast<const char16_t*>(text.constData());
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t unit = units[i];
    if (crLf && unit == u'\n') {
      bytes += "\r\n";
    } else if (IsHighSurrogate(unit) && i + 1 < size && IsLowSurrogate(units[i + 1])) {
      bytes += windows1251::kUnmappable;
      ++i;
    } else {
      bytes += table[unit];
    }
  }
  return bytes;
}

}  // namespace

QString FromWindows1251(std::string_view bytes) { return Decode(bytes); }

std::string ToWindows1251(const QString& text) { return Encode(text, false); }

// One pass, into a string sized once for the text and the most breaks it
// can need: CR LF, lone CR and LF end a line; a line end starts a new block
// once the block holds kLongestShownLine characters, and within a block it
// is a line separator, so that a text of a million short lines makes
// thousands of blocks, not a million; a long line is broken into blocks.
MemoText MemoTextFromBytes(std::string_view bytes) {
  const auto size = static_cast<qsizetype>(bytes.size());
  MemoText shown;
  shown.text = QString(size + size / (kLongestShownLine - kBlankReach) + 1, Qt::Uninitialized);
  char16_t* const first = reinterpret_cast<char16_t*>(shown.text.data());
  char16_t* out = first;
  char16_t* blockStart = out;
  char16_t* lineStart = out;
  char16_t* afterBlank = nullptr;
  int block = 0;
  for (qsizetype i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    if (byte == '\r' || byte == '\n') {
      if (byte == '\r' && i + 1 < size && bytes[static_cast<std::size_t>(i) + 1] == '\n') ++i;
      if (out - blockStart >= kLongestShownLine) {
        *out++ = u'\n';
        ++block;
        blockStart = out;
      } else {
        *out++ = QChar::LineSeparator;
      }
      lineStart = out;
      afterBlank = nullptr;
      continue;
    }
    const char16_t unit = kUnits[byte];
    *out++ = unit;
    if (unit == u' ' || unit == u'\t') afterBlank = out;
    if (out - lineStart < kLongestShownLine) continue;
    char16_t* const cut = afterBlank != nullptr && out - afterBlank < kBlankReach ? afterBlank : out;
    std::copy_backward(cut, out, out + 1);
    *cut = u'\n';
    ++out;
    shown.continuedBlocks.push_back(++block);
    blockStart = lineStart = cut + 1;
    afterBlank = nullptr;
  }
  shown.text.truncate(out - first);
  return shown;
}

std::string MemoBytesFromText(const QString& text) { return Encode(text, true); }

std::filesystem::path PathFromText(const QString& text) { return std::filesystem::path(text.toStdU16String()); }

QString TextFromPath(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

}  // namespace quiz::desktop
