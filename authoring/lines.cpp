// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/lines.h"

#include <algorithm>

namespace quiz::authoring {
namespace {

// Both offsets must lie within the text with from no greater than to, or the iterators would leave
// it; both callers clamp the offset first.
int LineEndsBetween(std::string_view text, std::size_t from, std::size_t to) {
  return static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(from),
                                     text.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
}

}  // namespace

// A text of nothing but spaces gives npos, which min turns into the size, so that substr returns
// an empty view and does not throw.
std::string_view TrimLeft(std::string_view text, std::string_view spaces) {
  return text.substr(std::min(text.find_first_not_of(spaces), text.size()));
}

std::string_view TrimRight(std::string_view text, std::string_view spaces) {
  return text.substr(0, text.find_last_not_of(spaces) + 1);  // npos + 1 is 0: nothing left
}

std::string_view Trim(std::string_view text, std::string_view spaces) {
  return TrimRight(TrimLeft(text, spaces), spaces);
}

int LineOf(std::string_view text, std::size_t offset) {
  return 1 + LineEndsBetween(text, 0, std::min(offset, text.size()));
}

int LineCounter::LineOf(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  if (offset < counted_) counted_ = 0, line_ = 1;
  line_ += LineEndsBetween(text, counted_, offset);
  counted_ = offset;
  return line_;
}

}  // namespace quiz::authoring
