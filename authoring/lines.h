// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Lines and blanks of a teacher's text: trimming, and the line that a byte
// stands on, for the diagnostics that name it.

#include <cstddef>
#include <string_view>

namespace quiz::authoring {

// What a line may hold and still be empty, as Moodle takes it: blanks,
// tabs, vertical tabs, form feeds and no-break spaces (0xA0 in
// Windows-1251).
inline constexpr std::string_view kBlanks = " \t\v\f\xA0";

// The text without any of `spaces` at its start, its end, or both.
std::string_view TrimLeft(std::string_view text, std::string_view spaces = kBlanks);
std::string_view TrimRight(std::string_view text, std::string_view spaces = kBlanks);
std::string_view Trim(std::string_view text, std::string_view spaces = kBlanks);

// 1-based line of a byte offset, lines ended by LF; an offset past the end
// is the last line's.
int LineOf(std::string_view text, std::size_t offset);

// LineOf for the offsets a scan meets one after another: each is counted on
// from the one before, so that the whole scan costs one pass over the text;
// an offset before the last is counted again from the start. Every call
// names the same text.
class LineCounter {
 public:
  int LineOf(std::string_view text, std::size_t offset);

 private:
  std::size_t counted_ = 0;  // lines are counted up to here
  int line_ = 1;             // the line at counted_
};

}  // namespace quiz::authoring
