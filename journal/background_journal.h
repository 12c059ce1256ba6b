// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writing records off the window's thread: a write to a slow or lost share
// must never freeze the window a student works in. Records are written in
// the order given; each outcome is reported from the writing thread.

#include <chrono>
#include <functional>
#include <memory>

#include "journal/journal_file.h"
#include "journal/run_record.h"

namespace quiz::journal {

class BackgroundJournal {
 public:
  using Report = std::function<void(const RunRecord&, const Appended&)>;

  explicit BackgroundJournal(Report report);
  BackgroundJournal(const BackgroundJournal&) = delete;
  BackgroundJournal& operator=(const BackgroundJournal&) = delete;
  // Waits a few seconds at most for what is still queued; a write that
  // hangs beyond that is left to finish on its own, reporting to no one.
  ~BackgroundJournal();

  void Append(JournalPlace place, RunRecord record);
  // Waits until everything given so far is written, at most `most`; true
  // when it is.
  bool WaitUntilWritten(std::chrono::milliseconds most);

  // What the writing thread and its owner share.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace quiz::journal
