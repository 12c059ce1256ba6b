#pragma once

// Where the markers stand in a question text, and which one a program finds
// for a question. A program finds a question by the first occurrence of
// "Вопрос№" and its number, so "Вопрос№1" can be found inside "Вопрос№12";
// these are the facts a check and an export need to say so.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quiz::authoring {

// "Вопрос№", the part of every marker before its number, in Windows-1251.
std::string MarkerStem();

// One "Вопрос№" followed by at least one digit.
struct MarkerToken {
  std::string digits;      // all the digits that follow
  std::size_t offset = 0;  // of "Вопрос№" in the text
  std::size_t end = 0;     // just past the digits
  int line = 0;            // 1-based, lines ended by LF
};

class MarkerIndex {
 public:
  explicit MarkerIndex(std::string_view text);

  const std::vector<MarkerToken>& Tokens() const { return tokens_; }
  // The token in which a program's search for the marker of `number` lands
  // first, or none when the search finds nothing.
  const MarkerToken* FoundFor(std::int64_t number) const;

 private:
  std::vector<MarkerToken> tokens_;
  std::unordered_map<std::string, std::size_t> firstWithPrefix_;  // digits prefix -> token
};

// 1-based line of a byte offset, lines ended by LF.
int LineOf(std::string_view text, std::size_t offset);

}  // namespace quiz::authoring
