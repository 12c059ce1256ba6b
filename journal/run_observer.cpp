// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/run_observer.h"

#include <algorithm>

#include "engine/grades.h"

namespace quiz::journal {
namespace {

// The letters' UTF-8 spelling, by their Windows-1251 bytes а б в г.
std::string Utf8Letter(std::string_view letter) {
  static const char* const kLetters[] = {"а", "б", "в", "г"};
  if (letter.size() == 1) {
    const auto byte = static_cast<unsigned char>(letter[0]);
    if (byte >= 0xE0 && byte <= 0xE3) return kLetters[byte - 0xE0];
  }
  return "?";
}

void CountOwnAnswers(const ObservedRun& run, RunRecord& record) {
  record.asked = static_cast<std::int32_t>(run.answers.size());
  record.rightCount = 0;
  for (const bool right : run.right) record.rightCount += right;
}

void ScoreExam(const ObservedRun& run, RunRecord& record) {
  if (run.ending) {
    // The engine's own count of a finished run, and its grade.
    record.asked = run.ending->asked;
    record.rightCount = run.ending->rightCount;
    record.grade = run.ending->grade;
  }
  if (record.asked > 0) record.score = ScoreOf(record.rightCount, record.asked);  // the x
}

}  // namespace

void RunObserver::Started(const QuizState& state, Variant variant, Clock::time_point now) {
  run_.emplace();
  run_->variant = variant;
  run_->start = now;
  for (std::int32_t i = 1; i < state.EntryLimit; ++i) run_->questions.push_back(state.QuestionOrder[i]);
}

void RunObserver::Answered(const AnswerOutcome& outcome, Clock::time_point now) {
  if (!run_ || run_->ending || !outcome.answered) return;  // no option chosen: no answer
  ObservedRun& run = *run_;
  ++run.triesOfCurrent;
  if (run.variant == Variant::Exam) {
    run.answers.push_back(Utf8Letter(outcome.letter));
    run.right.push_back(outcome.right);
  } else if (outcome.right) {
    // Training moves on only past a right answer; right at the first try counts.
    run.answers.push_back(Utf8Letter(outcome.letter));
    run.right.push_back(run.triesOfCurrent == 1);
    run.attempts.push_back(run.triesOfCurrent);
    run.triesOfCurrent = 0;
  }
  if (outcome.ended) {
    run.ending = outcome;
    run.end = now;
  }
}

std::optional<RunRecord> RunObserver::TakeRecord(Clock::time_point now) {
  if (!run_) return std::nullopt;
  const ObservedRun run = std::move(*run_);
  run_.reset();
  RunRecord record;
  record.program = run.variant == Variant::Exam ? "exam" : "training";
  record.questions = run.questions;
  record.answers = run.answers;
  record.right = run.right;
  CountOwnAnswers(run, record);
  if (run.variant == Variant::Exam) {
    ScoreExam(run, record);
  } else {
    record.attempts = run.attempts;
    if (run.triesOfCurrent > 0) record.attempts->push_back(run.triesOfCurrent);  // wrong tries, left there
  }
  const double seconds = std::chrono::duration<double>(run.end.value_or(now) - run.start).count();
  record.seconds = std::min(seconds, kLongestRunSeconds);
  record.finished = run.ending.has_value();
  return record;
}

}  // namespace quiz::journal
