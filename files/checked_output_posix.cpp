// SPDX-License-Identifier: GPL-3.0-or-later
// The standard streams held open on Linux (checked_output_windows.cpp for Windows).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/checked_output.h"

namespace quiz::files {

void HoldClosedStandardStreams() {
  for (int stream = 0; stream <= 2; ++stream) {
    if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", O_RDONLY);
    if (held >= 0 && held != stream) {
      ::dup2(held, stream);
      ::close(held);
    }
  }
}

}  // namespace quiz::files
