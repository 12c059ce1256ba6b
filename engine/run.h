// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A quiz run: starting it from the typed question numbers, and answering its
// questions one press at a time. Both work on the state and change the window
// only through the view; the order of their view operations matters, since
// the heading and the typed list are read back from the controls.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/quiz_state.h"
#include "engine/quiz_view.h"
#include "engine/windows1251.h"

namespace quiz {

// The hint a press of "След. вопрос" with no option chosen gets.
inline constexpr std::string_view kChooseAnOption = "Выберите вариант ответа: а, б, в или г"_cp1251;

// What one press of "След. вопрос" came to, as the engine judged it. Whoever
// keeps a run's outcome (the results journal) takes it from here: a caption
// is worded for the student and may change.
struct AnswerOutcome {
  bool answered = false;      // false: no option was chosen, and nothing changed
  std::int32_t question = 0;  // the question judged
  std::string letter;         // the letter given, Windows-1251
  bool right = false;
  bool ended = false;  // this press ended the run
  // Once the run has ended: the questions passed, the right answers among
  // them and the grade 2-5 (exam only).
  std::int32_t asked = 0;
  std::int32_t rightCount = 0;
  std::optional<int> grade;
};

// "Номера вопросов": turns the text of Edit2 into the questions to ask,
// checks them against the loaded key, and shows the first question. True
// when a run has started; its questions are entries 1..EntryLimit-1 of
// QuestionOrder.
[[nodiscard]] bool StartRun(QuizState& state, QuizView& view, Variant variant);

// "След. вопрос": records the selected option for the question on show,
// judges it, and moves on by the variant's rule; ends the run after the last.
// With no option selected nothing changes but the hint kChooseAnOption.
AnswerOutcome NextAnswer(QuizState& state, QuizView& view, Variant variant);

}  // namespace quiz
