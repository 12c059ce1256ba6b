// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/markers.h"

#include <algorithm>

#include "engine/question_text.h"

namespace quiz::authoring {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

MarkerTokens::MarkerTokens(std::string_view text) : first_(text) {
  const std::string_view stem = MarkerStem();
  int line = 1;
  std::size_t counted = 0;  // lines are counted up to here
  for (std::size_t at = text.find(stem); at != std::string_view::npos; at = text.find(stem, at + stem.size())) {
    const std::size_t number = at + stem.size();
    const std::size_t digits = number < text.size() && text[number] == '-' ? number + 1 : number;
    std::size_t end = digits;
    while (end < text.size() && IsDigit(text[end])) ++end;
    if (end == digits) continue;
    line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(counted),
                                        text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    counted = at;
    tokens_.push_back(
        {text.substr(number, end - number), static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(end), line});
  }
}

const MarkerToken* MarkerTokens::FoundFor(std::int64_t number) const {
  if (number < 0 || number > MarkerIndex::MostIndexed()) return nullptr;
  const long long position = first_.FirstOf(number);
  if (position == 0) return nullptr;
  // A marker found is the start of a token: the one at that offset.
  const auto token =
      std::ranges::lower_bound(tokens_, static_cast<std::size_t>(position - 1), {}, &MarkerToken::offset);
  return token != tokens_.end() && token->offset == static_cast<std::size_t>(position - 1) ? &*token : nullptr;
}

bool ContainsMarker(std::string_view text) {
  const std::string_view stem = MarkerStem();
  for (std::size_t at = text.find(stem); at != std::string_view::npos; at = text.find(stem, at + stem.size())) {
    std::size_t digit = at + stem.size();
    if (digit < text.size() && text[digit] == '-') ++digit;
    if (digit < text.size() && IsDigit(text[digit])) return true;
  }
  return false;
}

int LineOf(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

}  // namespace quiz::authoring
