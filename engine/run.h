#pragma once

// A quiz run: starting it from the typed question numbers, and answering its
// questions one press at a time. Both work on the state and change the window
// only through the view; the order of their view operations matters, since
// the heading and the typed list are read back from the controls.

#include "quiz_state.h"
#include "quiz_view.h"

namespace quiz {

// "Номера вопросов": turns the text of Edit2 into the questions to ask,
// checks them against the loaded key, and shows the first question.
void StartRun(QuizState& state, QuizView& view, Variant variant);

// "След. вопрос": records the selected option for the question on show,
// judges it, and moves on by the variant's rule; ends the run after the last.
void NextAnswer(QuizState& state, QuizView& view, Variant variant);

}  // namespace quiz
