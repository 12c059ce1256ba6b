// SPDX-License-Identifier: GPL-3.0-or-later
// The standard streams held open on Windows (checked_output_posix.cpp for Linux).
#include <fcntl.h>
#include <io.h>

#include "files/checked_output.h"

namespace quiz::files {

// A program started with no console or with a stream closed has no handle
// behind that descriptor; NUL takes its place, as /dev/null does on Linux.
void HoldClosedStandardStreams() {
  for (int stream = 0; stream <= 2; ++stream) {
    if (::_get_osfhandle(stream) != -1) continue;
    const int held = ::_open("NUL", _O_RDONLY | _O_BINARY);
    if (held >= 0 && held != stream) {
      ::_dup2(held, stream);
      ::_close(held);
    }
  }
}

}  // namespace quiz::files
