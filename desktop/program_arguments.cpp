// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/program_arguments.h"

namespace quiz::desktop {

// Decodes each argv entry from the locale's 8-bit encoding, keeping the order given.
QStringList ProgramArguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(QString::fromLocal8Bit(argv[i]));
  return arguments;
}

}  // namespace quiz::desktop
