// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a window program prints before any window shows: its --help, its
// --version and its usage errors, in the locale's encoding.

#include <QString>
#include <cstdio>

namespace quiz::desktop {

// Writes and flushes `text`; false when the stream took it not whole (a
// full disk, a closed pipe), so that `training --help > /dev/full` fails as
// a GNU program does.
[[nodiscard]] bool PrintText(std::FILE* stream, const QString& text);

}  // namespace quiz::desktop
