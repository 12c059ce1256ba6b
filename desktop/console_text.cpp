// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/console_text.h"

#include <QTextStream>

namespace quiz::desktop {

// Streams the text through a temporary, whose destruction empties its buffer into `stream` before
// fflush runs.
bool PrintText(std::FILE* stream, const QString& text) {
  QTextStream(stream) << text;
  return std::fflush(stream) == 0 && std::ferror(stream) == 0;
}

}  // namespace quiz::desktop
