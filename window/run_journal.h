// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The results journal's part of the window: what a load, a start, a press
// and a close mean for the record of a run. The window's handlers make one
// call here after their own steps; the outcome recorded is the one the
// engine gave, and the writing is done off the window's thread, so that a
// slow or lost share never holds the student up.

#include <QObject>
#include <QString>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "engine/quiz_state.h"
#include "engine/run.h"
#include "journal/background_journal.h"
#include "journal/run_observer.h"
#include "window/dialogs.h"
#include "window/form_settings.h"

namespace quiz::window {

// A QObject, so that the writer's reports reach the window's thread only
// while this is alive: the writer is a member and goes first.
class RunJournal : public QObject {
 public:
  // title captions the name dialog and the error box.
  RunJournal(Dialogs& dialogs, QString title, Variant variant);

  // Keeps the journal from now on: a record at the end of each run, and of
  // a run abandoned midway (a new start, a new load, the window closed).
  // Off until set; a run is followed all the same.
  void Keep(const JournalSettings& settings);
  // Waits, at most `most`, for the records given so far to be written.
  bool WaitUntilWritten(std::chrono::milliseconds most);

  // "Загрузить тест" has loaded the test of these two files: a run of the
  // old test with answers is recorded as abandoned.
  void Loaded(const std::filesystem::path& keyPath, const std::filesystem::path& textPath);
  // "Номера вопросов" has run StartRun, which `started` is what it returned:
  // a run in progress with answers is recorded as abandoned, and a new one
  // is followed from now on.
  void Started(const QuizState& state, bool started);
  // A run of a kept test has started, which the keeper records: the name
  // for it, asked as for a run of this window's own (UTF-8); none when the
  // lab asks for none or it was left empty.
  std::optional<std::string> NameForKeptRun();
  // "След. вопрос" has been judged; a run it ended is recorded.
  void Answered(const AnswerOutcome& outcome);
  // The window is closing: a run with answers is recorded as abandoned.
  void Closing();

 private:
  // The run followed, recorded if it has answers to keep, else let go of.
  void LetGoOfRun();
  // The record of the run followed, with who, where and which test, handed
  // to the writer.
  void Record();
  void Report(const journal::Appended& appended);
  void AskName();

  Dialogs& dialogs_;
  QString title_;
  Variant variant_;
  std::optional<JournalSettings> settings_;
  journal::RunObserver observer_;
  std::optional<QString> student_;  // the name of the run followed
  QString lastName_;                // the name typed last, offered at the next run
  std::string testPath_;            // the loaded key's absolute path
  // Hashed off the window's thread as a test loads: a large test loads no
  // slower for the journal.
  std::shared_future<std::string> testId_;
  // Last, so that it is destroyed first, while reports can still arrive.
  std::unique_ptr<journal::BackgroundJournal> writer_;
};

}  // namespace quiz::window
