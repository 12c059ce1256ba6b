#pragma once

// The one place where the window's Unicode text meets the quiz's
// Windows-1251 bytes. A character the code page lacks becomes "?".

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quiz::window {

QString FromWindows1251(std::string_view bytes);
std::string ToWindows1251(const QString& text);

// The question area keeps line ends as "\n"; the quiz keeps them as CR LF.
// A line longer than kLongestShownLine is shown broken after a blank near
// that length (or at it, if there is none), because the text area lays out
// a whole line at once and a line of megabytes would freeze it; the numbers
// of the lines that continue one so broken come with the text, so that
// reading the area back joins them again.
inline constexpr qsizetype kLongestShownLine = 4096;
struct MemoText {
  QString text;
  std::vector<int> continuedLines;  // 0-based, ascending
};
MemoText MemoTextFromBytes(std::string_view bytes);
std::string MemoBytesFromText(const QString& text);

// File names travel as paths in the file system's own encoding.
std::filesystem::path PathFromText(const QString& text);
QString TextFromPath(const std::filesystem::path& path);

}  // namespace quiz::window
