// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one place where the windows' Unicode text meets the quiz's
// Windows-1251 bytes, for the student's window and the teacher's alike. A
// character the code page lacks becomes "?".

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quiz::desktop {

QString FromWindows1251(std::string_view bytes);
std::string ToWindows1251(const QString& text);

// The question area keeps line ends as "\n" or line separators; the quiz
// keeps them as CR LF. The text area makes a block of each "\n" and lays out
// a whole block at once, so a text of a million lines or of one line of
// megabytes would freeze it: line ends become line separators within blocks
// of about kLongestShownLine characters, and a longer line is shown broken
// after a blank near that length (or at it, if there is none). The numbers
// of the blocks that continue a line so broken come with the text, so that
// reading the area back joins them again.
inline constexpr qsizetype kLongestShownLine = 4096;
struct MemoText {
  QString text;
  std::vector<int> continuedBlocks;  // 0-based, ascending
};
MemoText MemoTextFromBytes(std::string_view bytes);
std::string MemoBytesFromText(const QString& text);

// File names travel as paths in the file system's own encoding.
std::filesystem::path PathFromText(const QString& text);
QString TextFromPath(const std::filesystem::path& path);

}  // namespace quiz::desktop
