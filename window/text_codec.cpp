/*
 * Converts between Qt's Unicode text and Windows-1251 bytes a character at a time, adds the change
 * of line ends for memo text on top, and passes file names through as UTF-16.
 */
#include "text_codec.h"

#include <QList>

#include "windows1251.h"

namespace quiz::window {

QString FromWindows1251(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (const char byte : bytes) {
    text.append(QChar(static_cast<char16_t>(windows1251::ToUnicode(static_cast<unsigned char>(byte)))));
  }
  return text;
}

std::string ToWindows1251(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  // Whole code points, not UTF-16 halves: a character that takes a surrogate pair becomes one "?",
  // not two.
  for (const char32_t code : text.toUcs4()) bytes += windows1251::FromUnicode(code);
  return bytes;
}

QString MemoTextFromBytes(std::string_view bytes) {
  QString text = FromWindows1251(bytes);
  // Pairs go first: were each "\r" replaced before them, "a\r\nb" would become "a\n\nb".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar(u'\r'), QChar(u'\n'));
  return text;
}

std::string MemoBytesFromText(const QString& text) {
  QString lines = text;
  lines.replace(QChar(u'\n'), QStringLiteral("\r\n"));
  return ToWindows1251(lines);
}

std::filesystem::path PathFromText(const QString& text) { return std::filesystem::path(text.toStdU16String()); }

QString TextFromPath(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

}  // namespace quiz::window
