// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Showing one question of the whole question text. The text is never parsed
// into questions: a question is the piece from its own marker, "Вопрос№"
// and its number, to the next marker that stands after it, whatever order
// the run asks its questions in.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/quiz_state.h"
#include "engine/quiz_view.h"

namespace quiz {

// 1-based position of the first occurrence of needle in text; 0 when there is
// none or either is empty. Linear in the length of the text. A run looks its
// markers up in the question text's index instead (IndexedText::FindWhole).
long long Find(std::string_view needle, std::string_view text);

// Up to count bytes of text from the 1-based start; a start below 1 counts as
// 1, a negative count as 0, and the piece stops at the end of the text.
std::string_view Piece(std::string_view text, long long start, long long count);

// "Вопрос№" followed by the number in decimal.
std::string Marker(std::int32_t number);

// "Вопрос№", every marker's part before its number.
std::string_view MarkerStem();

// Where a marker stands: "Вопрос№" followed by a digit, or by a minus and a
// digit, with all the digits that follow. The word alone, or followed by
// anything else, is no marker.
struct MarkerPlace {
  std::size_t offset = 0;  // of "Вопрос№"
  std::size_t number = 0;  // where its number starts, at the minus of a negative one
  std::size_t end = 0;     // just past its digits
};

// The first marker that starts at or after `from`, or none.
std::optional<MarkerPlace> NextMarker(std::string_view text, std::size_t from);

// Label1 shows the marker of the question about to be asked.
void SetHeading(QuizView& view, std::int32_t number);

// Shows in Memo1 the question whose marker Label1 shows, from where that
// marker first stands as a whole number up to the next marker after it or
// the text's end; an empty area when the text does not hold the marker.
void CutQuestion(const QuizState& state, QuizView& view);

}  // namespace quiz
