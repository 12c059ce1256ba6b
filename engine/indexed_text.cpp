// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/indexed_text.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "engine/numbers.h"
#include "engine/question_text.h"
#include "engine/quiz_state.h"

namespace quiz {
namespace {

// The number of a needle that is a marker as Marker() spells it, if the
// index holds it.
std::optional<std::int64_t> IndexedNumber(std::string_view needle) {
  if (!needle.starts_with(MarkerStem())) return std::nullopt;
  const std::string_view digits = needle.substr(MarkerStem().size());
  return WrittenNumber(digits, MarkerIndex::MostIndexed());
}

}  // namespace

std::int64_t MarkerIndex::MostIndexed() { return static_cast<std::int64_t>(kKeyCapacity) + 1; }

MarkerIndex::MarkerIndex(std::string_view text) : first_(static_cast<std::size_t>(MostIndexed()) + 1, 0) {
  for (auto marker = NextMarker(text, 0); marker; marker = NextMarker(text, marker->end)) {
    const auto position = static_cast<long long>(marker->offset) + 1;
    markers_.push_back(position);
    if (text[marker->number] == '-') continue;  // a negative number, never indexed
    const std::string_view digits = text.substr(marker->number, marker->end - marker->number);
    if (const auto number = WrittenNumber(digits, MostIndexed())) {
      long long& first = first_[static_cast<std::size_t>(*number)];
      if (first == 0) first = position;
    }
  }
}

long long MarkerIndex::NextAfter(long long position) const {
  const auto next = std::ranges::upper_bound(markers_, position);
  return next == markers_.end() ? 0 : *next;
}

const MarkerIndex& IndexedText::Index() const {
  if (!index_) index_ = std::make_unique<MarkerIndex>(text_);
  return *index_;
}

long long IndexedText::FindWhole(std::string_view needle) const {
  if (const std::optional<std::int64_t> number = IndexedNumber(needle)) return Index().FirstOf(*number);
  if (needle.empty() || needle.size() > text_.size()) return 0;
  // One searcher for every try, so that a needle found again and again
  // inside longer numbers still costs one pass over the text.
  const bool wholeNumber = IsDigit(needle.back());
  const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
  for (auto from = text_.begin();;) {
    const auto found = std::search(from, text_.end(), searcher);
    if (found == text_.end()) return 0;
    const auto after = found + static_cast<std::ptrdiff_t>(needle.size());
    if (!wholeNumber || after == text_.end() || !IsDigit(*after)) return (found - text_.begin()) + 1;
    from = found + 1;
  }
}

}  // namespace quiz
