// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/markers.h"

#include <algorithm>

#include "authoring/lines.h"
#include "engine/question_text.h"

namespace quiz::authoring {

// The search goes on from each marker's end, so the tokens come in rising offset order. FoundFor's
// binary search needs that order, and the line counter stays at one pass because of it.
MarkerTokens::MarkerTokens(std::string_view text) : first_(text) {
  LineCounter lines;
  for (auto marker = NextMarker(text, 0); marker; marker = NextMarker(text, marker->end)) {
    tokens_.push_back({text.substr(marker->number, marker->end - marker->number),
                       static_cast<std::uint32_t>(marker->offset), static_cast<std::uint32_t>(marker->end),
                       lines.LineOf(text, marker->offset)});
  }
}

const MarkerToken* MarkerTokens::FoundFor(std::int64_t number) const {
  if (number < 0 || number > MarkerIndex::MostIndexed()) return nullptr;
  // FirstOf gives a position counted from 1, with 0 for none, so 1 is taken off to compare it with
  // token offsets: position 8 is the token at offset 7.
  const long long position = first_.FirstOf(number);
  if (position == 0) return nullptr;
  // A marker found is the start of a token: the one at that offset.
  const auto token =
      std::ranges::lower_bound(tokens_, static_cast<std::size_t>(position - 1), {}, &MarkerToken::offset);
  return token != tokens_.end() && token->offset == static_cast<std::size_t>(position - 1) ? &*token : nullptr;
}

bool ContainsMarker(std::string_view text) { return NextMarker(text, 0).has_value(); }

}  // namespace quiz::authoring
