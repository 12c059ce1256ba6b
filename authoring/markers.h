// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the markers stand in a question text, and which one a program finds
// for a question: the first marker whose number is the question's, as a
// whole number. A question's piece ends at the next marker of any number.
// The finding is the programs' own index of the question text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/indexed_text.h"

namespace quiz::authoring {

// One "Вопрос№" followed by a digit, or by a minus and a digit.
// Small, since a text may hold millions; it views the text it was found in.
struct MarkerToken {
  std::string_view digits;   // all the digits that follow, the minus before them included
  std::uint32_t offset = 0;  // of "Вопрос№" in the text
  std::uint32_t end = 0;     // just past the digits
  int line = 0;              // 1-based, lines ended by LF
};

// The markers of a text no longer than the programs load (so that offsets
// fit in 32 bits); the text must outlive them.
class MarkerTokens {
 public:
  explicit MarkerTokens(std::string_view text);

  const std::vector<MarkerToken>& Tokens() const { return tokens_; }  // in the order they stand
  // The token a program shows for `number`, or none when the text holds no
  // marker of that whole number. The number is one a run can ask or close
  // with, 0..MarkerIndex::MostIndexed().
  const MarkerToken* FoundFor(std::int64_t number) const;

 private:
  std::vector<MarkerToken> tokens_;
  MarkerIndex first_;
};

// Whether the text holds a marker: "Вопрос№" and a digit, or a minus and a
// digit. The word alone, or followed by anything else, is no marker.
bool ContainsMarker(std::string_view text);

}  // namespace quiz::authoring
