// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Follows a run from the outside, press by press, to give the journal its
// record: the engine decides everything and is not touched; this keeps what
// the engine said of each press (the question judged, the letter, right or
// wrong) and how it ended the run (the count and the grade), never reading
// a caption meant for the student.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/quiz_state.h"
#include "engine/run.h"
#include "journal/run_record.h"

namespace quiz::journal {

// What the observer keeps of the run it follows; outside the class, so that
// its default members are known where an optional of it is made.
struct ObservedRun {
  Variant variant = Variant::Exam;
  std::chrono::steady_clock::time_point start;
  std::optional<std::chrono::steady_clock::time_point> end;
  std::vector<std::int32_t> questions;
  AnswerLetters answers;
  std::vector<bool> right;
  std::vector<std::int32_t> attempts;
  std::int32_t triesOfCurrent = 0;  // training: the tries on the question on show
  // The engine's outcome of the press that ended the run, once one has.
  std::optional<AnswerOutcome> ending;
};

class RunObserver {
 public:
  using Clock = std::chrono::steady_clock;

  // A run has started: the questions it is to ask are entries
  // 1..EntryLimit-1 of the state's sequence.
  void Started(const QuizState& state, Variant variant, Clock::time_point now);

  // A press of "След. вопрос" has been judged, as NextAnswer tells it.
  void Answered(const AnswerOutcome& outcome, Clock::time_point now);

  // Whether a run is being followed.
  bool InRun() const { return run_.has_value(); }
  // Whether the run followed has an answer to keep: any letter given, right
  // or wrong.
  bool HasAnswers() const { return run_ && (!run_->answers.empty() || run_->triesOfCurrent > 0); }

  // The record of the run followed (finished, or abandoned now), its
  // who/where/which fields left for the caller; the run is let go of. A
  // training run left on a question keeps its wrong tries there as the last
  // of `attempts`.
  std::optional<RunRecord> TakeRecord(Clock::time_point now);

 private:
  std::optional<ObservedRun> run_;
};

}  // namespace quiz::journal
