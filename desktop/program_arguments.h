// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's command line as text, before the toolkit's application
// exists: on Linux argv's bytes as UTF-8 (program_arguments.cpp); on Windows
// the command line as the system keeps it, in UTF-16
// (program_arguments_windows.cpp), since argv there holds only what the
// ANSI code page can say, and a key's name may hold any Unicode.

#include <QStringList>

namespace quiz::desktop {

// The program's name or path first, then its arguments.
QStringList ProgramArguments(int argc, char** argv);

}  // namespace quiz::desktop
