// SPDX-License-Identifier: GPL-3.0-or-later
// quiztool: makes a test from a source, checks a test, exports it, reports results.
#include <cstdlib>  // which C library: glibc's own header, with mallopt, is included only for it
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "quiztool/command_line.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // The report reads a large journal on every core at once. glibc grows a
  // thread's heap 128 KiB at a time, each step an mprotect that holds up
  // every other thread's page faults; in steps of 16 MiB the read takes a
  // quarter less time (the room is only reserved, not memory in use).
  static_cast<void>(mallopt(M_TOP_PAD, 16 << 20));
#endif
  return quiz::tool::QuiztoolMain(argc, argv);
}
