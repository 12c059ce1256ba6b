// SPDX-License-Identifier: GPL-3.0-or-later
// A deliverer that hangs as one held by a lost share does, taking the
// deliverer's call and saying nothing, until the test lets it go: a file
// "release" beside the journal folder (ten minutes at most, so that a
// test that fails midway leaves no process behind for long). Beside it
// too it notes "started" with its process id, and "survived" once let go.
// Usage: as training-exam-deliver (journal/delivery_call.h).
#include <windows.h>

#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::filesystem::path beside = std::filesystem::path(argv[1]).parent_path();
  std::ofstream(beside / "started.new") << ::GetCurrentProcessId();
  std::error_code error;
  std::filesystem::rename(beside / "started.new", beside / "started", error);
  for (int waited = 0; waited < 10 * 60 * 20; ++waited) {
    if (std::filesystem::exists(beside / "release", error)) {
      std::ofstream(beside / "survived") << "let go\n";
      return 0;
    }
    ::Sleep(50);
  }
  return 1;
}
