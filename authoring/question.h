#pragma once

// One multiple-choice question as a teacher writes it and a test asks it:
// its text, two to four options and the one right option. Everything is
// Windows-1251 bytes; lines carry no line ends.

#include <string>
#include <vector>

namespace quiz::authoring {

inline constexpr int kFewestOptions = 2;
inline constexpr int kMostOptions = 4;  // а, б, в, г

struct Question {
  std::vector<std::string> text;     // its lines, none of them empty at either end
  std::vector<std::string> options;  // in the order written
  int right = 0;                     // index into options
  int line = 0;                      // where it starts in the file it came from; 0 for none

  friend bool operator==(const Question&, const Question&) = default;
};

}  // namespace quiz::authoring
