// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The parts of starting a quiz program that can be checked on their own:
// the application title, the icon, the command line, and where the window
// opens (the fonts and the Russian both windows share are desktop/'s).

#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

namespace quiz::window {

// The program file's name without its folder, cut at its first full stop,
// its first character kept and the rest in lower case.
QString ApplicationTitle(const QString& programPath);

// The program's own icon, drawn rather than shipped.
QIcon QuizIcon();

// What a program's arguments ask for: a test to open at start, the usage
// text, or a usage error. The toolkit's own options (-platform offscreen,
// -style ...) are passed over; they are read before any window can show, so
// that a usage error is told even where no display is.
struct CommandLine {
  std::optional<QString> testFile;  // as given
  bool help = false;
  bool version = false;
  std::optional<QString> journalFolder;  // --journal DIR
  bool askName = false;                  // --ask-name
  QString error;                         // a usage error's reason; empty for none
};
CommandLine ReadCommandLine(const QStringList& arguments);  // without the program's name

// "Использование: training [ФАЙЛ_КЛЮЧА]".
QString UsageLine(const QString& program);

// What --help prints: the usage line and what the program does.
QString HelpText(const QString& program);

// What --version prints: "training 1.0.0".
QString VersionLine(const QString& program);

// Where a window frame opens: at its designed place when that fits the
// available area, otherwise moved up and left just far enough to fit.
QPoint FitOnScreen(const QRect& designedFrame, const QRect& available);

}  // namespace quiz::window
