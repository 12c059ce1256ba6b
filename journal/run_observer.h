// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Follows a run from the outside, press by press, to give the journal its
// record: the engine decides everything and is not touched; this only
// notes, around each press, which question was on show, which letter was
// chosen, and whether the run ended. An answer is right, as for the
// engine, when its letter is the key's text byte for byte.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/quiz_state.h"
#include "journal/run_record.h"

namespace quiz::journal {

// What the observer keeps of the run it follows and of the press under way;
// outside the class, so that their default members are known where an
// optional of them is made.
struct ObservedRun {
  Variant variant = Variant::Exam;
  std::chrono::steady_clock::time_point start;
  std::optional<std::chrono::steady_clock::time_point> end;
  std::vector<std::int32_t> questions;
  std::vector<std::string> answers;  // UTF-8 letters
  std::vector<bool> right;
  std::vector<std::int32_t> attempts;
  std::int32_t triesOfCurrent = 0;
  std::optional<int> grade;
  bool finished = false;
};

struct ObservedPress {
  std::int32_t question = 0;
  std::string letter;
  bool right = false;
};

class RunObserver {
 public:
  using Clock = std::chrono::steady_clock;

  // A run has started: the questions it is to ask are entries
  // 1..EntryLimit-1 of the state's sequence.
  void Started(const QuizState& state, Variant variant, Clock::time_point now);

  // Before a press of "След. вопрос": the question on show and the letter
  // chosen (Windows-1251, empty for none). Call Pressed after it.
  void Pressing(const QuizState& state, std::string_view letter);
  // After the press: whether it ended the run, and the grade the window
  // shows then (exam).
  void Pressed(const QuizState& state, bool ended, std::optional<int> grade, Clock::time_point now);

  // Whether a run is being followed.
  bool InRun() const { return run_.has_value(); }
  // Whether the run followed has an answer to keep.
  bool HasAnswers() const { return run_ && !run_->answers.empty(); }

  // The record of the run followed (finished, or abandoned now), its
  // who/where/which fields left for the caller; the run is let go of.
  std::optional<RunRecord> TakeRecord(Clock::time_point now);

 private:
  std::optional<ObservedRun> run_;
  std::optional<ObservedPress> press_;
};

// The grade a caption "Оценка N" (Windows-1251) shows, if any.
std::optional<int> GradeOfCaption(std::string_view caption);

}  // namespace quiz::journal
