#pragma once

// The one place where the window's Unicode text meets the quiz's
// Windows-1251 bytes. A character the code page lacks becomes "?".

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace quiz::window {

QString FromWindows1251(std::string_view bytes);
std::string ToWindows1251(const QString& text);

// The question area keeps line ends as "\n"; the quiz keeps them as CR LF.
QString MemoTextFromBytes(std::string_view bytes);
std::string MemoBytesFromText(const QString& text);

// File names travel as paths in the file system's own encoding.
std::filesystem::path PathFromText(const QString& text);
QString TextFromPath(const std::filesystem::path& path);

}  // namespace quiz::window
