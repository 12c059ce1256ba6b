// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A quiz run: starting it from the typed question numbers, and answering its
// questions one press at a time. Both work on the state and change the window
// only through the view; the order of their view operations matters, since
// the heading and the typed list are read back from the controls.

#include <string_view>

#include "engine/quiz_state.h"
#include "engine/quiz_view.h"
#include "engine/windows1251.h"

namespace quiz {

// The hint a press of "След. вопрос" with no option chosen gets.
inline constexpr std::string_view kChooseAnOption = "Выберите вариант ответа: а, б, в или г"_cp1251;

// "Номера вопросов": turns the text of Edit2 into the questions to ask,
// checks them against the loaded key, and shows the first question.
void StartRun(QuizState& state, QuizView& view, Variant variant);

// "След. вопрос": records the selected option for the question on show,
// judges it, and moves on by the variant's rule; ends the run after the last.
// With no option selected nothing changes but the hint kChooseAnOption.
void NextAnswer(QuizState& state, QuizView& view, Variant variant);

}  // namespace quiz
