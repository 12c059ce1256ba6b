// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's record of a run, taken from the outside of real engine runs.

#include "journal/run_observer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/run.h"
#include "engine/windows1251.h"
#include "tests/support/quiz_fixtures.h"
#include "tests/support/recording_view.h"

namespace quiz::journal {
namespace {

using Clock = RunObserver::Clock;

struct ObservedRun {
  ObservedRun(Variant v, const char* typed) : variant(v) {
    testing::LoadLetters(*state, "012");  // а б в
    state->QuestionText = testing::AscendingQuestions(0, 5);
    view.SetText(TextBox::Edit2, typed);
    EXPECT_TRUE(StartRun(*state, view, variant)) << typed;
    observer.Started(*state, variant, start);
  }
  // Presses with the option of index (-1 none), as the window does it.
  void Press(int option) {
    view.Select(option);
    observer.Answered(NextAnswer(*state, view, variant), start + std::chrono::seconds(30));
  }
  Variant variant;
  std::unique_ptr<QuizState> state = std::make_unique<QuizState>();
  testing::RecordingView view;
  RunObserver observer;
  Clock::time_point start = Clock::now();
};

// A window left open over a weekend: the run is recorded as a day long, a
// time every report takes, not refused as damaged.
TEST(RunObserver, ARunLeftOpenForDaysIsRecordedAsADay) {
  ObservedRun run(Variant::Training, "1-3");
  run.Press(1);
  const std::optional<RunRecord> record = run.observer.TakeRecord(run.start + std::chrono::hours(72));
  ASSERT_TRUE(record);
  EXPECT_DOUBLE_EQ(record->seconds, kLongestRunSeconds);
  RunRecord written = *record;  // as the writer completes it
  written.id = "e0c5b6a2-2d8e-4a55-9f0e-0c4b0c1f7a11";
  written.time = "2026-12-25T09:30:00+03:00";
  EXPECT_EQ(ProblemOf(written), std::nullopt);  // a report takes it
}

TEST(RunObserver, RecordsAnExamAsTheEngineJudgedIt) {
  ObservedRun run(Variant::Exam, "1-3");
  for (const int option : {0, -1, 2, 2}) run.Press(option);  // а, none, в, в: right, wrong, right
  const std::optional<RunRecord> record = run.observer.TakeRecord(run.start + std::chrono::hours(1));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->program, "exam");
  EXPECT_EQ(record->questions, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(record->answers, (AnswerLetters{"а", "в", "в"}));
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
  EXPECT_EQ(record->answers, (AnswerLetters{"а", "б", "в"}));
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

// A training run left on a question after wrong tries alone is kept, and so
// are the wrong tries on the question on show after right answers.
TEST(RunObserver, AnAbandonedTrainingRunKeepsItsWrongTries) {
  struct Case {
    std::vector<int> options;
    AnswerLetters answers;
    std::vector<std::int32_t> attempts;
  };
  const Case cases[] = {
      {{1, 2}, {}, {2}},           // б, в wrong on question 1
      {{0, 2, 3}, {"а"}, {1, 2}},  // а right; в, г wrong on question 2
      {{0, -1}, {"а"}, {1}},       // no option chosen is no try
  };
  for (const Case& each : cases) {
    ObservedRun run(Variant::Training, "1-3");
    for (const int option : each.options) run.Press(option);
    EXPECT_TRUE(run.observer.HasAnswers());
    const std::optional<RunRecord> record = run.observer.TakeRecord(Clock::now());
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->finished);
    EXPECT_EQ(record->answers, each.answers);
    EXPECT_EQ(record->asked, static_cast<std::int32_t>(each.answers.size()));
    EXPECT_EQ(record->attempts, each.attempts);
  }
  ObservedRun untouched(Variant::Training, "1-3");
  untouched.Press(-1);
  EXPECT_FALSE(untouched.observer.HasAnswers());
}

}  // namespace
}  // namespace quiz::journal
