// SPDX-License-Identifier: GPL-3.0-or-later
// A deliverer that hangs as one held by a lost share does, taking the
// deliverer's call and saying nothing, until the test lets it go: a file
// "release" beside the journal folder (ten minutes at most, so that a
// test that fails midway leaves no process behind for long).
// Usage: as training-exam-deliver (journal/delivery_call.h).
#include <windows.h>

#include <filesystem>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::filesystem::path release = std::filesystem::path(argv[1]).parent_path() / "release";
  for (int waited = 0; waited < 10 * 60 * 20; ++waited) {
    std::error_code error;
    if (std::filesystem::exists(release, error)) return 0;
    ::Sleep(50);
  }
  return 1;
}
