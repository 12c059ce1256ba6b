// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include "desktop/program_arguments.h"

namespace quiz::desktop {

// Splits the system's UTF-16 command line, leaving argc and argv as the fallback when that split
// fails; the strings are copied out before one LocalFree releases the whole array.
QStringList ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  QStringList arguments;
  if (wide == nullptr) {
    for (int i = 0; i < argc; ++i) arguments.push_back(QString::fromLocal8Bit(argv[i]));
    return arguments;
  }
  for (int i = 0; i < count; ++i) arguments.push_back(QString::fromWCharArray(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace quiz::desktop
