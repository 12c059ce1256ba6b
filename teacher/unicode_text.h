// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the teacher's window meets the tests' Windows-1251 bytes and the
// file system's names: the questions as the programs hold them become
// Unicode only to be shown. The student window has its own converter; a
// few lines over the engine's table are cheaper than a shared Qt library.

#include <QFont>
#include <QString>
#include <filesystem>
#include <string_view>

#include "engine/windows1251.h"

namespace quiz::teacher {

inline QString FromWindows1251(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (const char byte : bytes)
    text.append(QChar(static_cast<char16_t>(windows1251::ToUnicode(static_cast<unsigned char>(byte)))));
  return text;
}

inline std::filesystem::path PathFromText(const QString& text) { return std::filesystem::path(text.toStdU16String()); }
inline QString TextFromPath(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

// The width of the student programs' question area, in pixels.
inline constexpr int kStudentAreaWidth = 617;

// The question area's font in the student programs, so that a piece breaks
// its lines where a student will see them break.
inline QFont StudentQuestionFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(19);
  return font;
}

}  // namespace quiz::teacher
