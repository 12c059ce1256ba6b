// SPDX-License-Identifier: GPL-3.0-or-later
// What the Results page's reading costs on a folder: the first look of a
// journal follower (every file read) and the looks after it with nothing
// new, as the page takes them every few seconds, each timed.
//
// Usage: follow_probe FOLDER [looks after the first, default 3]
// Prints: "first S records N" then "again S" for each later look.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "journal/journal_follower.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [LOOKS]\n", argv[0]);
    return 2;
  }
  const int looks = argc > 2 ? std::atoi(argv[2]) : 3;
  quiz::journal::JournalFollower follower{std::filesystem::path(argv[1])};
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
  };
  Clock::time_point start = Clock::now();
  const quiz::journal::JournalsRead first = follower.Look();
  std::printf("first %.3f records %zu unreadable %zu\n", seconds(start), first.records.size(), first.unreadable.size());
  for (int i = 0; i < looks; ++i) {
    start = Clock::now();
    const quiz::journal::JournalsRead again = follower.Look();
    std::printf("again %.3f records %zu\n", seconds(start), again.records.size());
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
