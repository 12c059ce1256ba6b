#pragma once

// Where the markers stand in a question text, and which one a program finds
// for a question. A program finds a question by the first occurrence of
// "Вопрос№" and its number, so "Вопрос№1" can be found inside "Вопрос№12";
// these are the facts a check and an export need to say so. The finding is
// the programs' own index of the question text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "indexed_text.h"

namespace quiz::authoring {

// One "Вопрос№" followed by at least one digit.
struct MarkerToken {
  std::string digits;      // all the digits that follow
  std::size_t offset = 0;  // of "Вопрос№" in the text
  std::size_t end = 0;     // just past the digits
  int line = 0;            // 1-based, lines ended by LF
};

class MarkerTokens {
 public:
  explicit MarkerTokens(std::string_view text);

  const std::vector<MarkerToken>& Tokens() const { return tokens_; }  // in the order they stand
  // The token in which a program's search for the marker of `number` lands
  // first, or none when the search finds nothing. The number is one a run
  // can ask or close with, 0..MarkerIndex::MostIndexed().
  const MarkerToken* FoundFor(std::int64_t number) const;

 private:
  std::vector<MarkerToken> tokens_;
  MarkerIndex first_;
};

// 1-based line of a byte offset, lines ended by LF.
int LineOf(std::string_view text, std::size_t offset);

}  // namespace quiz::authoring
