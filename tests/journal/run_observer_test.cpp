// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's record of a run, taken from the outside of real engine runs.

#include "journal/run_observer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/run.h"
#include "engine/windows1251.h"
#include "tests/quiz_fixtures.h"
#include "tests/recording_view.h"

namespace quiz::journal {
namespace {

using Clock = RunObserver::Clock;

struct ObservedRun {
  ObservedRun(Variant v, const char* typed) : variant(v) {
    testing::LoadLetters(*state, "012");  // а б в
    state->QuestionText = testing::AscendingQuestions(0, 5);
    view.SetText(TextBox::Edit2, typed);
    StartRun(*state, view, variant);
    observer.Started(*state, variant, start);
  }
  // Presses with the option of index (-1 none), as the window does it.
  void Press(int option) {
    static constexpr std::string_view kLetters[] = {"а"_cp1251, "б"_cp1251, "в"_cp1251, "г"_cp1251};
    view.Select(option);
    observer.Pressing(*state, option < 0 ? std::string_view() : kLetters[option]);
    NextAnswer(*state, view, variant);
    const bool ended = !view.IsVisible(Element::Button2);
    observer.Pressed(*state, ended, GradeOfCaption(view.Caption(Label::Label3)), start + std::chrono::seconds(30));
  }
  Variant variant;
  std::unique_ptr<QuizState> state = std::make_unique<QuizState>();
  testing::RecordingView view;
  RunObserver observer;
  Clock::time_point start = Clock::now();
};

TEST(RunObserver, RecordsAnExamAsTheEngineJudgedIt) {
  ObservedRun run(Variant::Exam, "1-3");
  for (const int option : {0, -1, 2, 2}) run.Press(option);  // а, none, в, в: right, wrong, right
  const std::optional<RunRecord> record = run.observer.TakeRecord(run.start + std::chrono::hours(1));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->program, "exam");
  EXPECT_EQ(record->questions, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(record->answers, (std::vector<std::string>{"а", "в", "в"}));
  EXPECT_EQ(record->right, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(record->rightCount, 2);
  EXPECT_EQ(record->asked, 3);
  ASSERT_TRUE(record->score);
  EXPECT_DOUBLE_EQ(*record->score, 200.0 / 3);
  EXPECT_EQ(record->grade, 3);  // "Оценка 3", as the window shows it
  EXPECT_FALSE(record->attempts);
  EXPECT_TRUE(record->finished);
  EXPECT_DOUBLE_EQ(record->seconds, 30);  // to the end, not to when it was taken
  EXPECT_FALSE(run.observer.InRun());
}

TEST(RunObserver, RecordsTrainingTriesAndFirstTryRights) {
  ObservedRun run(Variant::Training, "1-3");
  for (const int option : {0, 2, 1, 2}) run.Press(option);  // а right; в wrong, б right; в right
  const std::optional<RunRecord> record = run.observer.TakeRecord(Clock::now());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->program, "training");
  EXPECT_EQ(record->answers, (std::vector<std::string>{"а", "б", "в"}));
  EXPECT_EQ(record->right, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(record->attempts, (std::vector<std::int32_t>{1, 2, 1}));
  EXPECT_EQ(record->rightCount, 2);
  EXPECT_FALSE(record->score);
  EXPECT_FALSE(record->grade);
  EXPECT_TRUE(record->finished);
}

TEST(RunObserver, AnAbandonedRunKeepsWhatWasAnswered) {
  ObservedRun run(Variant::Exam, "1-3");
  EXPECT_FALSE(run.observer.HasAnswers());
  run.Press(1);
  EXPECT_TRUE(run.observer.HasAnswers());
  const std::optional<RunRecord> record = run.observer.TakeRecord(run.start + std::chrono::seconds(12));
  ASSERT_TRUE(record);
  EXPECT_FALSE(record->finished);
  EXPECT_EQ(record->asked, 1);
  EXPECT_EQ(record->questions.size(), 3u);
  EXPECT_FALSE(record->grade);
  EXPECT_DOUBLE_EQ(record->seconds, 12);
}

}  // namespace
}  // namespace quiz::journal
