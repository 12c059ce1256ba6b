// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/indexed_text.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

#include "engine/question_text.h"
#include "engine/quiz_state.h"

namespace quiz {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of a needle that is a marker as Marker() spells it, if the
// index holds it.
std::optional<std::int64_t> IndexedNumber(std::string_view needle) {
  if (!needle.starts_with(MarkerStem())) return std::nullopt;
  const std::string_view digits = needle.substr(MarkerStem().size());
  if (digits.empty() || digits.size() > 6 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  std::int64_t number = 0;
  for (const char c : digits) {
    if (!IsDigit(c)) return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number > MarkerIndex::MostIndexed()) return std::nullopt;
  return number;
}

// The whole number a run of digits spells, if the index holds it: no
// leading zero, not above the most indexed.
std::optional<std::int64_t> WholeNumber(const char* digits, const char* end) {
  const auto length = end - digits;
  if (length > 6 || (length > 1 && digits[0] == '0')) return std::nullopt;
  std::int64_t number = 0;
  for (const char* digit = digits; digit < end; ++digit) number = number * 10 + (*digit - '0');
  if (number > MarkerIndex::MostIndexed()) return std::nullopt;
  return number;
}

}  // namespace

std::int64_t MarkerIndex::MostIndexed() { return static_cast<std::int64_t>(kKeyCapacity) + 1; }

MarkerIndex::MarkerIndex(std::string_view text) : first_(static_cast<std::size_t>(MostIndexed()) + 1, 0) {
  const std::string_view stem = MarkerStem();
  // The stem ends in "№", which ordinary text rarely holds: jumping from one
  // to the next runs at the speed of memchr.
  const char sign = stem.back();
  const std::size_t before = stem.size() - 1;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* at = begin + before; at < end;) {
    const auto* found = static_cast<const char*>(std::memchr(at, sign, static_cast<std::size_t>(end - at)));
    if (found == nullptr) break;
    at = found + 1;
    if (std::memcmp(found - before, stem.data(), before) != 0) continue;
    const char* digits = at < end && *at == '-' ? at + 1 : at;
    if (digits == end || !IsDigit(*digits)) continue;
    const long long position = (found - before - begin) + 1;
    markers_.push_back(position);
    const char* digitsEnd = digits;
    while (digitsEnd < end && IsDigit(*digitsEnd)) ++digitsEnd;
    at = digitsEnd;
    if (digits > found + 1) continue;  // a negative number, never indexed
    if (const std::optional<std::int64_t> number = WholeNumber(digits, digitsEnd)) {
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
