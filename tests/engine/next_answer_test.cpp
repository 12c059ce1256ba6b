// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/grades.h"
#include "engine/question_text.h"
#include "engine/run.h"
#include "engine/windows1251.h"
#include "tests/support/quiz_fixtures.h"
#include "tests/support/recording_view.h"

namespace quiz {
namespace {

using testing::RecordingView;

constexpr int kNone = -1;
constexpr int kA = 0, kB = 1, kV = 2;

struct QuizRun {
  QuizState state;
  RecordingView view;
  Variant variant;
  bool started = false;  // what StartRun said

  // A key given as letter indices, a text with markers 0..count+2, and a run
  // started from the typed numbers.
  QuizRun(Variant v, std::string_view key, const char* typed) : variant(v) {
    testing::LoadLetters(state, key);
    state.QuestionText = testing::AscendingQuestions(0, static_cast<int>(key.size()) + 2);
    view.SetText(TextBox::Edit2, typed);
    started = StartRun(state, view, variant);
  }

  AnswerOutcome Press(int option) {
    view.Select(option);
    return NextAnswer(state, view, variant);
  }
};

std::string ExamSummary(int asked, int right) {
  return std::string("Из  "_cp1251) + std::to_string(asked) + std::string(" вопросов правильно   "_cp1251) +
         std::to_string(right);
}

TEST(ExamRun, CountsRightAnswersAndGradesAtTheEnd) {
  QuizRun run(Variant::Exam, "012", "1-3");
  run.Press(kA);
  EXPECT_EQ(run.view.Caption(Label::Label1), Marker(2));
  EXPECT_EQ(run.view.Caption(Label::Label2), "");  // no verdict during an exam
  run.Press(kV);
  run.Press(kV);

  EXPECT_EQ(run.view.Caption(Label::Label2), ExamSummary(3, 2));
  EXPECT_EQ(run.view.Caption(Label::Label3), std::string("Оценка 3"_cp1251));
  EXPECT_EQ(run.view.beeps, 1);
  EXPECT_FALSE(run.view.IsVisible(Element::Button2));
  EXPECT_FALSE(run.view.IsVisible(Element::Label1));
  EXPECT_TRUE(run.view.IsVisible(Element::Label3));
  // The log keeps the questions asked and the letters given.
  const std::string_view letters[] = {"а"_cp1251, "в"_cp1251, "в"_cp1251};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(run.state.tb.Cell(i, 0), std::to_string(i));
    EXPECT_EQ(run.state.tb.Cell(i, 1), letters[i - 1]);
  }
}

TEST(ExamRun, EndingResetsTheRunState) {
  QuizRun run(Variant::Exam, "012", "1-3");
  for (int option : {kA, kB, kV}) run.Press(option);
  EXPECT_EQ(run.state.Position, 0);
  EXPECT_EQ(run.state.RightCount, 0);
  EXPECT_EQ(run.state.EntryLimit, 4);  // kept for the next start's reset
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(run.state.QuestionOrder[i], 0);
    EXPECT_EQ(run.state.GivenAnswers[i].Text(), " ");
  }
  EXPECT_EQ(run.view.Text(TextBox::Edit1), "");
  EXPECT_EQ(run.view.log.back(), "memo selection");
}

TEST(TrainingRun, RepeatsAWrongAnswerUntilItIsRight) {
  QuizRun run(Variant::Training, "012", "1-3");
  run.Press(kA);
  EXPECT_EQ(run.view.Caption(Label::Label1), Marker(2));
  EXPECT_EQ(run.view.Caption(Label::Label2), std::string("Правильно"_cp1251));
  EXPECT_EQ(run.view.feedbackColour, kNavy);
  EXPECT_EQ(run.view.Text(TextBox::Memo1), testing::QuestionPiece(2));

  run.Press(kV);
  EXPECT_EQ(run.view.Caption(Label::Label1), Marker(2));
  EXPECT_EQ(run.view.Caption(Label::Label2), std::string("Неправильно"_cp1251));
  EXPECT_EQ(run.view.feedbackColour, kRed);
  EXPECT_EQ(run.view.Text(TextBox::Memo1), testing::QuestionPiece(2));
  EXPECT_EQ(run.state.Position, 1);

  run.Press(kB);
  EXPECT_EQ(run.view.Caption(Label::Label1), Marker(3));
  EXPECT_EQ(run.view.Caption(Label::Label2), std::string("Правильно"_cp1251));
  EXPECT_EQ(run.view.beeps, 0);

  run.Press(kV);
  EXPECT_EQ(run.view.beeps, 1);
  EXPECT_FALSE(run.view.IsVisible(Element::Button2));
  EXPECT_EQ(run.view.Caption(Label::Label3), "");  // training gives no grade
  EXPECT_EQ(run.state.Position, 0);
}

// What a press can change, to compare before and after one.
struct RunSnapshot {
  std::int32_t position, limit, right;
  std::vector<std::string> log, given;
  std::string label2, label3, memo;
  friend bool operator==(const RunSnapshot&, const RunSnapshot&) = default;
};

RunSnapshot SnapshotOf(const QuizRun& run) {
  RunSnapshot snapshot{run.state.Position,
                       run.state.EntryLimit,
                       run.state.RightCount,
                       {},
                       {},
                       run.view.Caption(Label::Label2),
                       run.view.Caption(Label::Label3),
                       run.view.Text(TextBox::Memo1)};
  for (int i = 0; i <= run.state.EntryLimit + 1; ++i) {
    snapshot.log.push_back(std::string(run.state.tb.Cell(i, 0)) + "|" + std::string(run.state.tb.Cell(i, 1)));
    snapshot.given.emplace_back(run.state.GivenAnswers[i].Text());
  }
  return snapshot;
}

TEST(NoOptionChosen, IsNoAnswerAndOnlyAsksForOne) {
  for (const Variant variant : {Variant::Training, Variant::Exam}) {
    for (const int before : {kNone, kB}) {  // at the first question, and after an answer
      QuizRun run(variant, "012", "1-3");
      if (before != kNone) run.Press(before);
      const RunSnapshot snapshot = SnapshotOf(run);
      const std::vector<bool> shown = {run.view.IsVisible(Element::Label2), run.view.IsVisible(Element::Label3)};
      run.Press(kNone);
      run.Press(kNone);
      EXPECT_EQ(SnapshotOf(run), snapshot);
      EXPECT_EQ((std::vector<bool>{run.view.IsVisible(Element::Label2), run.view.IsVisible(Element::Label3)}), shown);
      EXPECT_EQ(run.view.hints, (std::vector<std::string>(2, std::string(kChooseAnOption))));
      EXPECT_EQ(run.view.beeps, 0);
      EXPECT_TRUE(run.view.IsVisible(Element::Button2));
      // The run goes on from where it was.
      for (const int option : {kA, kB, kV}) run.Press(option);
      EXPECT_EQ(run.view.beeps, 1);
    }
  }
  QuizRun exam(Variant::Exam, "012", "1-3");
  for (const int option : {kA, kNone, kB, kNone, kNone, kV}) exam.Press(option);
  EXPECT_EQ(exam.view.Caption(Label::Label2), ExamSummary(3, 3));
}

TEST(AnswerComparison, IsExact) {
  QuizRun trailingBlank(Variant::Exam, "0", "1");
  trailingBlank.state.AnswerKey.Writable(1)->Store(std::string("а "_cp1251));
  trailingBlank.Press(kA);
  EXPECT_EQ(trailingBlank.view.Caption(Label::Label2), ExamSummary(1, 0));
}

struct GradeCase {
  int right, asked;
  const char* grade;  // UTF-8, as the student reads it
};

TEST(ExamGrade, FollowsTheGradeTableAtItsBoundaries) {
  const GradeCase cases[] = {
      {18, 20, "Оценка 5"}, {17, 20, "Оценка 4"},  {14, 20, "Оценка 4"},   {13, 20, "Оценка 3"},  {10, 20, "Оценка 2"},
      {0, 1, "Оценка 2"},   {51, 100, "Оценка 3"}, {101, 200, "Оценка 3"}, {50, 100, "Оценка 2"}, {20, 20, "Оценка 5"},
  };
  const std::string_view grades[] = {"Оценка 2"_cp1251, "Оценка 3"_cp1251, "Оценка 4"_cp1251, "Оценка 5"_cp1251};
  for (const GradeCase& c : cases) {
    // A range a-a asks two questions, so a single question is typed as a list.
    const std::string typed = c.asked == 1 ? "1" : "1-" + std::to_string(c.asked);
    QuizRun run(Variant::Exam, std::string(static_cast<std::size_t>(c.asked), '0'), typed.c_str());
    AnswerOutcome last;
    for (int i = 0; i < c.asked; ++i) last = run.Press(i < c.right ? kA : kB);
    const int grade = std::string(c.grade).back() - '0';
    EXPECT_EQ(run.view.Caption(Label::Label3), grades[grade - 2]) << c.right << " of " << c.asked;
    EXPECT_EQ(run.view.Caption(Label::Label2), ExamSummary(c.asked, c.right));
    // The engine tells the outcome it showed, before the counts are reset.
    EXPECT_TRUE(last.ended);
    EXPECT_EQ(last.grade, grade) << c.right << " of " << c.asked;
    EXPECT_EQ(last.asked, c.asked);
    EXPECT_EQ(last.rightCount, c.right);
  }
}

// The table itself, on each side of each bound: the whole product over the
// questions in double precision, then 5, 4, 3 and 2 by the bounds 85, 70
// and 50, with 3 where the designed table has no row (above 50, up to 51).
TEST(GradeTable, GivesEachScoreItsGradeOnBothSidesOfEveryBound) {
  struct Case {
    std::int64_t right, asked;
    int grade;
  };
  const Case cases[] = {
      {100, 100, 5}, {171, 200, 5}, {85, 100, 4}, {17, 20, 4}, {70, 100, 4}, {139, 200, 3},
      {51, 100, 3},  {101, 200, 3}, {50, 100, 2}, {1, 2, 2},   {0, 1, 2},    {1, 3, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GradeOfScore(ScoreOf(c.right, c.asked)), c.grade) << c.right << " of " << c.asked;
  }
  EXPECT_EQ(ScoreOf(2, 3), 200.0 / 3);
  EXPECT_EQ(GradeOfScore(85.000001), 5);
  EXPECT_EQ(GradeOfScore(69.999999), 3);
  EXPECT_EQ(GradeOfScore(50.000001), 3);
}

// Each press tells what the engine judged: the question, the letter, right
// or wrong, and whether the run ended; a press with no option, nothing.
TEST(AnswerOutcome, TellsEachPressAsJudged) {
  QuizRun run(Variant::Training, "01", "1-2");
  const AnswerOutcome none = run.Press(kNone);
  EXPECT_FALSE(none.answered);
  const AnswerOutcome wrong = run.Press(kB);
  EXPECT_TRUE(wrong.answered);
  EXPECT_EQ(wrong.question, 1);
  EXPECT_EQ(wrong.letter, std::string("б"_cp1251));
  EXPECT_FALSE(wrong.right);
  EXPECT_FALSE(wrong.ended);
  const AnswerOutcome right = run.Press(kA);
  EXPECT_EQ(right.question, 1);
  EXPECT_TRUE(right.right);
  EXPECT_FALSE(right.ended);
  const AnswerOutcome last = run.Press(kB);
  EXPECT_EQ(last.question, 2);
  EXPECT_TRUE(last.right && last.ended);
  EXPECT_EQ(last.asked, 2);
  EXPECT_EQ(last.grade, std::nullopt);  // training has no grade
}

TEST(EmptyList, EndsTrainingAtTheFirstPressAndExamToo) {
  // An empty list asks question 0, whose key is empty: every letter is wrong.
  QuizRun training(Variant::Training, "012", "");
  EXPECT_FALSE(training.started);
  training.Press(kA);
  EXPECT_EQ(training.view.beeps, 1);
  EXPECT_FALSE(training.view.IsVisible(Element::Button2));

  QuizRun exam(Variant::Exam, "012", "");
  EXPECT_FALSE(exam.started);
  exam.Press(kA);
  EXPECT_EQ(exam.view.beeps, 1);
  EXPECT_EQ(exam.view.Caption(Label::Label2), ExamSummary(1, 0));
  EXPECT_EQ(exam.view.Caption(Label::Label3), std::string("Оценка 2"_cp1251));
}

TEST(RunInterrupted, LoadingATestMidRunEndsTheRunAtTheNextPress) {
  for (const Variant variant : {Variant::Training, Variant::Exam}) {
    QuizRun run(variant, "0120", "1-4");
    run.Press(kA);
    run.state.EntryLimit = 0;  // what loading a test does first
    run.Press(kB);
    EXPECT_EQ(run.view.beeps, 1);
    EXPECT_EQ(run.state.Position, 0);
  }
}

TEST(LastAnswer, PutsTheEntryAfterTheLastQuestionOnShowBeforeEnding) {
  QuizRun run(Variant::Exam, "01", "1-2");
  run.Press(kA);
  run.Press(kB);
  EXPECT_EQ(run.view.Caption(Label::Label1), Marker(3));  // the closing entry, hidden at once
  EXPECT_EQ(run.view.Text(TextBox::Memo1), "");           // no question of the run is on show after it
}

TEST(NextAnswerOrder, ViewOperationsComeInTheirOrder) {
  QuizRun run(Variant::Training, "01", "1-2");
  run.view.log.clear();
  run.Press(kB);  // wrong
  const std::vector<std::string> wrong = {"show Label2", "caption 1", "text 0",      "caption 1",
                                          "text 0",      "caption 2", "show Label2", "colour"};
  EXPECT_EQ(run.view.log, wrong);

  run.view.log.clear();
  run.Press(kA);
  run.Press(kB);  // right, and the last
  const std::vector<std::string> ending = {"show Label2", "caption 1",   "text 0",       "show Label2",   "caption 2",
                                           "colour",      "show Label2", "caption 1",    "text 0",        "show Label2",
                                           "caption 2",   "colour",      "hide Button2", "hide Label1",   "show Label3",
                                           "beep",        "text 1",      "text 0",       "memo selection"};
  EXPECT_EQ(run.view.log, ending);
}

}  // namespace
}  // namespace quiz
