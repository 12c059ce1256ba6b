// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Checks that hold after every step a fuzz target takes. A broken one aborts,
// so that the fuzzer keeps the input that broke it.

#include <cstdio>
#include <cstdlib>

#include "engine/quiz_state.h"

#define QUIZ_FUZZ_CHECK(condition)                                                           \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (false)

namespace quiz::fuzzing {

inline void CheckStateInvariants(const QuizState& state) {
  QUIZ_FUZZ_CHECK(state.EntryLimit >= 0 && static_cast<std::size_t>(state.EntryLimit) <= kEntryCapacity);
  QUIZ_FUZZ_CHECK(state.Position >= 0 && state.Position <= state.EntryLimit);
  QUIZ_FUZZ_CHECK(state.QuestionOrder.StoredSize() <= kEntryCapacity + 1);
  QUIZ_FUZZ_CHECK(state.GivenAnswers.StoredSize() <= kEntryCapacity + 1);
  QUIZ_FUZZ_CHECK(state.AnswerKey.StoredSize() <= kKeyCapacity + 1);
  QUIZ_FUZZ_CHECK(state.QuestionOrder[0] == 0);
  for (const StringTable* table : {&state.tab, &state.tb}) {
    QUIZ_FUZZ_CHECK(table->ColumnCount() >= 1 && table->ColumnCount() <= table->ColumnCapacity());
  }
}

}  // namespace quiz::fuzzing
