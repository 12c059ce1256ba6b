#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "question_text.h"
#include "quiz_fixtures.h"
#include "recording_view.h"
#include "run.h"
#include "windows1251.h"

namespace quiz {
namespace {

using testing::RecordingView;

// Plays whole quiz runs through StartRun and NextAnswer against a recording view, and checks what
// the student sees, what the run state holds and what each press reports. A run is built from a
// key and typed question numbers, then driven one press at a time; the engine's strings are
// compared in Windows-1251. The exam tests follow counts and grades to the end, the training tests
// the repeat of a wrong answer, and the rest the edges: no option chosen, an empty list, a test
// loaded mid-run and the order of view operations.
constexpr int kNone = -1;
// Option indices that match the digits of a key: kA gives the letter а, which a key writes as '0'.
constexpr int kA = 0, kB = 1, kV = 2;

struct QuizRun {
  QuizState state;
  RecordingView view;
  // Kept because each press must be judged under the same variant the run was started with.
  Variant variant;

  // A key given as letter indices, a text with markers 0..count+2, and a run
  // started from the typed numbers.
  QuizRun(Variant v, std::string_view key, const char* typed) : variant(v) {
    testing::LoadLetters(state, key);
    // The last press puts the entry after the last question on show, so the text has to reach past
    // it: key "01" gives markers 0 to 4, and marker 3 is shown at the end.
    state.QuestionText = testing::AscendingQuestions(0, static_cast<int>(key.size()) + 2);
    view.SetText(TextBox::Edit2, typed);
    StartRun(state, view, variant);
  }

  void Press(int option) {
    view.Select(option);
    NextAnswer(state, view, variant);
  }
};

// The exam's closing line in Windows-1251, with two blanks before the first number and three
// before the second. The digits are the same bytes in either encoding, so to_string needs no
// conversion.
std::string ExamSummary(int asked, int right) {
  return std::string("Из  "_cp1251) + std::to_string(asked) + std::string(" вопросов правильно   "_cp1251) +
         std::to_string(right);
}

// The key is а, б, в and the presses are а, в, в, so the second is wrong: 2 of 3, about 67
// percent, which is grade 3.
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

// Three questions take entries 1 to 3 and the closing entry is the fourth, hence the limit of 4
// and a loop that runs to 4. A cleared answer is one blank, not an empty string.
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
  // Still 1, the one question passed: a wrong answer in training doesn't move the run on.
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

TEST(TrainingRun, NoOptionAfterAWrongAnswerKeepsTheWrongLetter) {
  QuizRun run(Variant::Training, "01", "1-2");
  run.Press(kB);
  run.Press(kNone);
  EXPECT_EQ(run.view.Caption(Label::Label2), std::string("Неправильно"_cp1251));
  EXPECT_EQ(run.state.Position, 0);
  EXPECT_EQ(run.state.GivenAnswers[1].Text(), std::string("б"_cp1251));
}

TEST(AnswerComparison, IsExactAndAnEmptyAnswerMatchesOnlyAnEmptyKey) {
  QuizRun trailingBlank(Variant::Exam, "0", "1");
  trailingBlank.state.AnswerKey.Writable(1)->Store(std::string("а "_cp1251));
  trailingBlank.Press(kA);
  EXPECT_EQ(trailingBlank.view.Caption(Label::Label2), ExamSummary(1, 0));

  // At the very first run nothing selected gives an empty answer, which
  // matches the never-filled key slot of question 0.
  QuizRun questionZero(Variant::Exam, "0", "0");
  questionZero.Press(kNone);
  EXPECT_EQ(questionZero.view.Caption(Label::Label2), ExamSummary(1, 1));

  // After a finished run the slot holds a blank, which matches nothing here.
  questionZero.view.SetText(TextBox::Edit2, "0");
  StartRun(questionZero.state, questionZero.view, Variant::Exam);
  questionZero.Press(kNone);
  EXPECT_EQ(questionZero.view.Caption(Label::Label2), ExamSummary(1, 0));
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
    for (int i = 0; i < c.asked; ++i) run.Press(i < c.right ? kA : kB);
    const std::string_view expected = grades[std::string(c.grade).back() - '2'];
    EXPECT_EQ(run.view.Caption(Label::Label3), expected) << c.right << " of " << c.asked;
    EXPECT_EQ(run.view.Caption(Label::Label2), ExamSummary(c.asked, c.right));
  }
}

TEST(EmptyList, EndsTrainingAtTheFirstPressAndExamToo) {
  // An empty list asks question 0, whose key is empty: every letter is wrong.
  QuizRun training(Variant::Training, "012", "");
  training.Press(kA);
  EXPECT_EQ(training.view.beeps, 1);
  EXPECT_FALSE(training.view.IsVisible(Element::Button2));

  // An empty answer is right and moves past the end test: the run still ends.
  QuizRun trainingRight(Variant::Training, "012", "");
  trainingRight.Press(kNone);
  EXPECT_EQ(trainingRight.view.beeps, 1);
  EXPECT_EQ(trainingRight.state.Position, 0);

  QuizRun exam(Variant::Exam, "012", "");
  exam.Press(kA);
  EXPECT_EQ(exam.view.beeps, 1);
  EXPECT_EQ(exam.view.Caption(Label::Label2), ExamSummary(1, 0));
  EXPECT_EQ(exam.view.Caption(Label::Label3), std::string("Оценка 2"_cp1251));
}

TEST(RunInterrupted, LoadingATestMidRunEndsTheRunAtTheNextPress) {
  for (const Variant variant : {Variant::Training, Variant::Exam}) {
    QuizRun run(variant, "0120", "1-4");
    run.Press(kA);
    // The position is already past 0 here, so the end must also be found when the limit lies
    // behind it, not just when the two meet.
    run.state.EntryLimit = 0;  // what loading a test does first
    // б is right for question 2, so training would otherwise go on to question 3.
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
  EXPECT_EQ(run.view.Text(TextBox::Memo1), "");           // closed by entry 4, which is 0 after the end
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
  const std::vector<std::string> ending = {"show Label2", "caption 1",   "text 0",        "show Label2", "caption 2",
                                           "colour",      "show Label2", "caption 1",     "text 0",      "show Label2",
                                           "caption 2",   "colour",      "hide Button2",  "hide Label1", "show Label3",
                                           "beep",        "text 1",      "memo selection"};
  EXPECT_EQ(run.view.log, ending);
}

}  // namespace
}  // namespace quiz
