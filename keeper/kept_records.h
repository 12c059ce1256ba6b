// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The records of the runs a keeper holds, written by the keeper itself: the
// window never touches them. Each goes to the keeper's pending store, which
// only the group may write, and from there to the journal folder; who took
// the run is the login of the process's real user, which the student cannot
// choose. From its start a run's record stands unfinished in the store
// (see RunningRecord), so that a keeper killed mid-run still leaves it; the
// next keeper delivers it. Writing is done on threads of the keeper's own, in order, so that
// a share that hangs never holds a press; a closing keeper waits for them.

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "engine/run.h"
#include "journal/run_observer.h"
#include "journal/run_record.h"
#include "keeper/running_record.h"

namespace quiz::keeper {

// Where a keeper keeps what it writes: fixed when it is built, never taken
// from the student's environment or settings.
struct KeeperPlaces {
  // The pending stores: pending/<digest>/ below it. Empty only where no
  // record is wanted (the fuzzer, the benchmark).
  std::filesystem::path spool;
  std::filesystem::path journalFolder;   // where records go when the system settings name none
  std::filesystem::path systemSettings;  // the lab's settings file, for journal/folder
  std::string version;                   // the program's version, for the record
};

// journal/folder of the settings file, else the fallback.
std::filesystem::path KeptJournalFolder(const KeeperPlaces& places);

class KeptRecords {
 public:
  KeptRecords(KeeperPlaces places, Variant variant);
  KeptRecords(const KeptRecords&) = delete;
  KeptRecords& operator=(const KeptRecords&) = delete;
  ~KeptRecords();

  void Loaded(const std::filesystem::path& keyPath, std::string testId);
  // The name the student typed for the run just started and the runs after
  // it; none: the login only.
  void Named(std::optional<std::string> name);
  void Started(const QuizState& state, bool started);
  void Answered(const AnswerOutcome& outcome);
  // The window is gone or closing: a run with answers is recorded as
  // abandoned, and every record given is written before this returns.
  void Closing();

  // The record as it would be written now, for tests.
  static journal::RunRecord Completed(journal::RunRecord record, const std::string& test, const std::string& testId,
                                      const std::optional<std::string>& student, const std::string& version);

 private:
  void LetGoOfRun();
  void Record();
  // The run's record as it would be written now, unfinished, kept in the store.
  void KeepRunning();
  journal::RunRecord CompletedNow(journal::RunRecord record) const;
  // Runs `write` after every write given before it, on a thread of its own.
  void Then(std::function<void()> write);

  KeeperPlaces places_;
  Variant variant_;
  journal::RunObserver observer_;
  std::string test_;
  std::string testId_;
  std::optional<std::string> nextName_;
  std::optional<std::string> student_;
  std::string runId_;
  std::shared_ptr<RunningRecord> running_;
  std::shared_future<void> lastWrite_;
};

}  // namespace quiz::keeper
