// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/run_observer.h"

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

}  // namespace

void RunObserver::Started(const QuizState& state, Variant variant, Clock::time_point now) {
  run_.emplace();
  run_->variant = variant;
  run_->start = now;
  for (std::int32_t i = 1; i < state.EntryLimit; ++i) run_->questions.push_back(state.QuestionOrder[i]);
  press_.reset();
}

void RunObserver::Pressing(const QuizState& state, std::string_view letter) {
  press_.reset();
  if (!run_ || run_->finished || letter.empty()) return;  // no option chosen: no answer
  const std::int32_t question = state.QuestionOrder[state.Position + 1LL];
  press_ = ObservedPress{question, Utf8Letter(letter), letter == state.AnswerKey[question].Text()};
}

void RunObserver::Pressed(const QuizState&, bool ended, std::optional<int> grade, Clock::time_point now) {
  if (!run_ || !press_) return;
  ObservedRun& run = *run_;
  ++run.triesOfCurrent;
  if (run.variant == Variant::Exam) {
    run.answers.push_back(press_->letter);
    run.right.push_back(press_->right);
  } else if (press_->right) {
    // Training moves on only past a right answer; right at the first try counts.
    run.answers.push_back(press_->letter);
    run.right.push_back(run.triesOfCurrent == 1);
    run.attempts.push_back(run.triesOfCurrent);
    run.triesOfCurrent = 0;
  }
  press_.reset();
  if (ended) {
    run.finished = true;
    run.end = now;
    run.grade = grade;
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
  record.asked = static_cast<std::int32_t>(run.answers.size());
  for (const bool right : run.right) record.rightCount += right;
  if (run.variant == Variant::Training) record.attempts = run.attempts;
  if (run.variant == Variant::Exam && record.asked > 0) {
    record.score = static_cast<double>(record.rightCount * 100LL) / record.asked;  // the engine's x
    if (run.finished) record.grade = run.grade;
  }
  record.seconds = std::chrono::duration<double>(run.end.value_or(now) - run.start).count();
  record.finished = run.finished;
  return record;
}

std::optional<int> GradeOfCaption(std::string_view caption) {
  if (caption.empty()) return std::nullopt;
  const char last = caption.back();
  if (last < '2' || last > '5') return std::nullopt;
  return last - '0';
}

}  // namespace quiz::journal
