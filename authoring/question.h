// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One multiple-choice question as a teacher writes it and a test asks it:
// its text, two to four options and the one right option. Everything is
// Windows-1251 bytes; lines carry no line ends.

#include <string>
#include <string_view>
#include <vector>

namespace quiz::authoring {

inline constexpr int kFewestOptions = 2;
inline constexpr int kMostOptions = 4;  // а, б, в, г

struct Question {
  std::string text;                  // its lines joined by LF, no empty line at either end
  std::vector<std::string> options;  // in the order written
  int right = 0;                     // index into options
  int line = 0;                      // where it starts in the file it came from; 0 for none

  friend bool operator==(const Question&, const Question&) = default;
};

// Calls each(line) for every line of a text whose lines are joined by LF.
template <typename Each>
void ForEachLine(std::string_view text, Each&& each) {
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    each(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

}  // namespace quiz::authoring
