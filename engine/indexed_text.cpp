#include "indexed_text.h"

#include <cstring>
#include <optional>

#include "question_text.h"
#include "quiz_state.h"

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
    // Each run of digits after the stem holds the marker of every number
    // whose decimal begins it: "Вопрос№12" holds those of 1 and 12.
    std::int64_t number = 0;
    for (const char* digit = at; digit < end && IsDigit(*digit) && digit - at < 6; ++digit) {
      if (digit > at && *at == '0') break;  // no number is written with a leading zero
      number = number * 10 + (*digit - '0');
      if (number > MostIndexed()) break;
      long long& first = first_[static_cast<std::size_t>(number)];
      if (first == 0) first = (found - before - begin) + 1;
    }
  }
}

long long IndexedText::FindFirst(std::string_view needle) const {
  const std::optional<std::int64_t> number = IndexedNumber(needle);
  if (!number) return Find(needle, text_);
  if (!index_) index_ = std::make_unique<MarkerIndex>(text_);
  return index_->FirstOf(*number);
}

}  // namespace quiz
