// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/grades.h"
#include "engine/question_text.h"
#include "engine/run.h"
#include "engine/windows1251.h"

namespace quiz {
namespace {

struct AnswerOption {
  Option option;
  std::string_view letter;
};

const std::array<AnswerOption, 4>& AnswerOptions() {
  static const std::array<AnswerOption, 4> options = {{
      {Option::Ra1, "а"_cp1251},
      {Option::Ra2, "б"_cp1251},
      {Option::Ra3, "в"_cp1251},
      {Option::Ra4, "г"_cp1251},
  }};
  return options;
}

void ShowQuestionAt(const QuizState& state, QuizView& view) {
  SetHeading(view, state.QuestionOrder[state.Position + 1LL]);
  CutQuestion(state, view);
}

bool AnyOptionSelected(const QuizView& view) {
  return std::ranges::any_of(AnswerOptions(),
                             [&view](const AnswerOption& each) { return view.IsSelected(each.option); });
}

// Stores the selected option's letter at the current position.
void RecordAnswer(QuizState& state, QuizView& view) {
  std::array<bool, 4> selected{};
  for (std::size_t i = 0; i < selected.size(); ++i) selected[i] = view.IsSelected(AnswerOptions()[i].option);
  for (const AnswerOption& each : AnswerOptions()) view.ClearOption(each.option);
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (!selected[i]) continue;
    if (ShortText* slot = state.GivenAnswers.Writable(state.Position)) slot->Store(AnswerOptions()[i].letter);
  }
  state.tb.SetCell(state.Position, 1, state.GivenAnswers[state.Position].Text());
  state.tb.SetCell(state.Position, 0, std::to_string(state.QuestionOrder[state.Position]));
}

bool IsRight(const QuizState& state) {
  return state.GivenAnswers[state.Position].Text() == state.AnswerKey[state.QuestionOrder[state.Position]].Text();
}

// The run is over once the last question has been passed; passing it, not
// only landing on it, ends a run whose entry limit changed under it.
bool RunIsOver(const QuizState& state) { return state.Position >= state.EntryLimit - 1LL; }

std::string GradeCaption(int grade) { return std::string("Оценка "_cp1251) + std::to_string(grade); }

// Ends the run and tells the outcome how it ended, before the counts are
// reset.
void EndRun(QuizState& state, QuizView& view, Variant variant, AnswerOutcome& outcome) {
  view.SetVisible(Element::Button2, false);
  view.SetVisible(Element::Label1, false);
  view.SetVisible(Element::Label3, true);
  view.Beep();
  outcome.ended = true;
  outcome.asked = state.Position;
  outcome.rightCount = state.RightCount;
  if (variant == Variant::Exam) {
    outcome.grade = GradeOfScore(ScoreOf(state.RightCount, state.Position));
    view.SetCaption(Label::Label3, GradeCaption(*outcome.grade));
  }
  state.Position = 0;
  state.RightCount = 0;
  view.SetText(TextBox::Edit1, "");
  for (std::int32_t i = 1; i <= state.EntryLimit; ++i) {
    state.QuestionOrder.Set(i, 0);
    if (ShortText* slot = state.GivenAnswers.Writable(i)) slot->Store(" ");
  }
  // The entry after the last question closed the run and is no question:
  // nothing of it, nor of any question not asked, stays on show.
  view.SetText(TextBox::Memo1, "");
  view.ResetMemoSelection();
}

void JudgeTraining(QuizState& state, QuizView& view, AnswerOutcome& outcome) {
  if (outcome.right) {
    view.SetVisible(Element::Label2, true);
    view.SetCaption(Label::Label2, "Правильно"_cp1251);
    view.SetFeedbackColour(kNavy);
  } else {
    state.Position -= 1;
    ShowQuestionAt(state, view);
    view.SetCaption(Label::Label2, "Неправильно"_cp1251);
    view.SetVisible(Element::Label2, true);
    view.SetFeedbackColour(kRed);
  }
  if (RunIsOver(state)) EndRun(state, view, Variant::Training, outcome);
}

void JudgeExam(QuizState& state, QuizView& view, AnswerOutcome& outcome) {
  if (outcome.right) state.RightCount += 1;
  if (!RunIsOver(state)) return;
  view.SetVisible(Element::Label2, true);
  view.SetCaption(Label::Label2, std::string("Из  "_cp1251) + std::to_string(state.Position) +
                                     std::string(" вопросов правильно   "_cp1251) + std::to_string(state.RightCount));
  EndRun(state, view, Variant::Exam, outcome);
}

}  // namespace

AnswerOutcome NextAnswer(QuizState& state, QuizView& view, Variant variant) {
  AnswerOutcome outcome;
  // A press with no option chosen is a slip, not an answer: the run stays
  // where it is, and the hint says no more than what to do.
  if (!AnyOptionSelected(view)) {
    view.ShowHint(kChooseAnOption);
    return outcome;
  }
  if (variant == Variant::Training) view.SetVisible(Element::Label2, true);
  state.Position += 1;
  ShowQuestionAt(state, view);
  RecordAnswer(state, view);
  outcome.answered = true;
  outcome.question = state.QuestionOrder[state.Position];
  outcome.letter = state.GivenAnswers[state.Position].Text();
  outcome.right = IsRight(state);
  if (variant == Variant::Training) {
    JudgeTraining(state, view, outcome);
  } else {
    JudgeExam(state, view, outcome);
  }
  return outcome;
}

}  // namespace quiz
