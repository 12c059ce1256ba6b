// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Everything a quiz keeps while the program runs: the loaded test, the run
// in progress and the two tables the window shows. One QuizState lives as
// long as the window; every command works on it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/entry_table.h"
#include "engine/indexed_text.h"
#include "engine/short_text.h"
#include "engine/string_table.h"

namespace quiz {

// The most questions a test may have: slots 1..kKeyCapacity of AnswerKey.
inline constexpr std::size_t kKeyCapacity = 10'000;
// The most entries a run may write: QuestionOrder and GivenAnswers hold
// entries 1..kEntryCapacity, and the tables that many columns after column 0.
inline constexpr std::size_t kEntryCapacity = 65'536;

enum class Variant { Training, Exam };

struct QuizState {
  EntryTable<ShortText, kKeyCapacity> AnswerKey;
  EntryTable<ShortText, kEntryCapacity> GivenAnswers;
  EntryTable<std::int32_t, kEntryCapacity> QuestionOrder;
  std::int32_t Position = 0;
  std::int32_t EntryLimit = 0;
  std::int32_t RightCount = 0;
  IndexedText QuestionText;
  StringTable tab{5, kEntryCapacity + 1};  // the answer key, one column a question
  StringTable tb{2, kEntryCapacity + 1};   // the answer log, one column a position
};

// The number of questions in the loaded test, as every check of the typed
// numbers takes it: the key grid's columns after its header column.
inline std::int32_t QuestionCount(const QuizState& state) { return state.tab.ColumnCount() - 1; }

}  // namespace quiz
