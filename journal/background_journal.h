// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writing records off the window's thread: a write to a slow or lost share
// must never freeze the window a student works in, nor keep it from closing.
// Each record is kept in this computer's pending store first, on a thread of
// its own, in the order given; then it is delivered by a process of its own
// (the program training-exam-deliver, journal/delivery_call.h), which the
// window never waits for at its close: a call into a hung share may outlive even SIGKILL,
// and the record waits in pending for a later delivery meanwhile. Each
// outcome is reported from a thread of the journal's.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "journal/delivery_call.h"
#include "journal/journal_file.h"
#include "journal/run_record.h"

namespace quiz::journal {

class BackgroundJournal {
 public:
  using Report = std::function<void(const RunRecord&, const Appended&)>;

  // `deliverer` is the program that delivers each record; a record whose
  // deliverer cannot be started stays kept, and its outcome says why.
  explicit BackgroundJournal(Report report, std::filesystem::path deliverer = DelivererBesideThisProgram());
  BackgroundJournal(const BackgroundJournal&) = delete;
  BackgroundJournal& operator=(const BackgroundJournal&) = delete;
  // Waits a few seconds at most until what is queued is kept on this
  // computer, never for a delivery: those go on by themselves, reporting to
  // no one.
  ~BackgroundJournal();

  void Append(JournalPlace place, RunRecord record);
  // Waits until everything given so far is delivered or its delivery has
  // failed (every outcome reported), at most `most`; true when it is.
  [[nodiscard]] bool WaitUntilWritten(std::chrono::milliseconds most);
  // Waits until everything given so far is kept on this computer (or could
  // not be), at most `most`: what a closing window waits for.
  [[nodiscard]] bool WaitUntilKept(std::chrono::milliseconds most);

  // What the writing thread and its owner share.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace quiz::journal
