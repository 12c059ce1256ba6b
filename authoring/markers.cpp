#include "markers.h"

#include <algorithm>

#include "question_text.h"

namespace quiz::authoring {
namespace {

// No question number a test can hold is longer; longer prefixes are never asked for.
constexpr std::size_t kLongestNumber = 10;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string MarkerStem() { return Marker(0).substr(0, Marker(0).size() - 1); }

MarkerIndex::MarkerIndex(std::string_view text) {
  const std::string stem = MarkerStem();
  int line = 1;
  std::size_t counted = 0;  // lines are counted up to here
  for (std::size_t at = text.find(stem); at != std::string_view::npos; at = text.find(stem, at + stem.size())) {
    std::size_t end = at + stem.size();
    while (end < text.size() && IsDigit(text[end])) ++end;
    if (end == at + stem.size()) continue;
    line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(counted),
                                        text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    counted = at;
    MarkerToken token{std::string(text.substr(at + stem.size(), end - at - stem.size())), at, end, line};
    for (std::size_t length = 1; length <= std::min(token.digits.size(), kLongestNumber); ++length) {
      firstWithPrefix_.try_emplace(token.digits.substr(0, length), tokens_.size());
    }
    tokens_.push_back(std::move(token));
  }
}

const MarkerToken* MarkerIndex::FoundFor(std::int64_t number) const {
  if (number < 0) return nullptr;
  const auto found = firstWithPrefix_.find(std::to_string(number));
  return found == firstWithPrefix_.end() ? nullptr : &tokens_[found->second];
}

int LineOf(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

}  // namespace quiz::authoring
