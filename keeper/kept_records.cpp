// SPDX-License-Identifier: GPL-3.0-or-later
#include "keeper/kept_records.h"

#include <fstream>

#include "journal/identity.h"
#include "journal/journal_file.h"
#include "journal/run_record.h"

namespace quiz::keeper {
namespace {

journal::RunObserver::Clock::time_point Now() { return journal::RunObserver::Clock::now(); }

std::string Trimmed(std::string text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  text.erase(0, start);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

bool Kept(const journal::Appended& appended) { return appended.toJournal || appended.kept; }

}  // namespace

std::filesystem::path KeptJournalFolder(const KeeperPlaces& places) {
  // The lab's file is root's; a plain reading of its [journal] folder= is
  // all the keeper needs of it.
  std::ifstream file(places.systemSettings);
  std::string line;
  bool inJournal = false;
  while (std::getline(file, line)) {
    line = Trimmed(line);
    if (!line.empty() && line.front() == '[') {
      inJournal = line == "[journal]";
    } else if (inJournal && line.starts_with("folder=")) {
      std::filesystem::path folder = Trimmed(line.substr(7));
      if (folder.is_absolute()) return folder;
    }
  }
  return places.journalFolder;
}

KeptRecords::KeptRecords(KeeperPlaces places, Variant variant) : places_(std::move(places)), variant_(variant) {
  if (places_.spool.empty()) return;
  // What keepers killed before this one left, before this keeper's own.
  Then([places = places_] {
    DeliverLeftRuns(places.spool, [&places](const std::string& line) {
      std::string error;
      const std::optional<journal::RunRecord> record = journal::FromJsonLine(line, error);
      // A line that does not read is no record to keep.
      if (!record) return true;
      // Through this login's own store, whoever's run it was: the record
      // names its student, and the store is this keeper's to write.
      const journal::JournalPlace place{KeptJournalFolder(places), places.spool / journal::LoginName(), record->host,
                                        record->user, false};
      return Kept(journal::AppendRecord(place, *record));
    });
  });
}

KeptRecords::~KeptRecords() { Closing(); }

void KeptRecords::Loaded(const std::filesystem::path& keyPath, std::string testId) {
  LetGoOfRun();
  test_ = keyPath.string();
  testId_ = std::move(testId);
}

void KeptRecords::Named(std::optional<std::string> name) {
  nextName_ = std::move(name);
  if (!observer_.InRun()) return;
  student_ = nextName_;
  KeepRunning();
}

void KeptRecords::Started(const QuizState& state, bool started) {
  LetGoOfRun();
  if (!started) return;
  student_ = nextName_;
  observer_.Started(state, variant_, Now());
  runId_ = journal::NewRecordId();
  running_ = std::make_shared<RunningRecord>();
  if (!places_.spool.empty() && running_->Begin(places_.spool, runId_)) KeepRunning();
}

void KeptRecords::Answered(const AnswerOutcome& outcome) {
  observer_.Answered(outcome, Now());
  if (outcome.ended) return Record();
  if (outcome.answered) KeepRunning();
}

void KeptRecords::Closing() {
  LetGoOfRun();
  if (lastWrite_.valid()) lastWrite_.wait();
}

void KeptRecords::LetGoOfRun() {
  if (observer_.HasAnswers()) {
    Record();
    return;
  }
  observer_.TakeRecord(Now());
  if (running_) Then([running = std::move(running_)] { running->End(); });
}

journal::RunRecord KeptRecords::Completed(journal::RunRecord record, const std::string& test, const std::string& testId,
                                          const std::optional<std::string>& student, const std::string& version) {
  record.id = journal::NewRecordId();
  record.time = journal::LocalIsoTime(std::chrono::system_clock::now());
  record.student = student;
  record.user = journal::LoginName();
  record.host = journal::HostName();
  record.test = test;
  record.testId = testId;
  record.version = version;
  record.kept = true;
  return record;
}

journal::RunRecord KeptRecords::CompletedNow(journal::RunRecord record) const {
  record = Completed(std::move(record), test_, testId_, student_, places_.version);
  // The unfinished record and the run's own share the run's id, so that a
  // keeper killed between writing one and removing the other leaves one run.
  if (!runId_.empty()) record.id = runId_;
  return record;
}

void KeptRecords::KeepRunning() {
  if (!running_ || !running_->Begun()) return;
  // A copy, so that the run followed goes on.
  journal::RunObserver now = observer_;
  std::optional<journal::RunRecord> taken = now.TakeRecord(Now());
  if (!taken) return;
  Then([running = running_, line = journal::ToJsonLine(CompletedNow(std::move(*taken)))] {
    (void)running->Replace(line);
  });
}

void KeptRecords::Then(std::function<void()> write) {
  // In order: each write waits for the one before.
  std::shared_future<void> before = lastWrite_;
  lastWrite_ = std::async(std::launch::async, [before, write = std::move(write)] {
                 if (before.valid()) before.wait();
                 write();
               }).share();
}

void KeptRecords::Record() {
  std::optional<journal::RunRecord> taken = observer_.TakeRecord(Now());
  std::shared_ptr<RunningRecord> running = std::move(running_);
  if (!taken || places_.spool.empty()) return;
  journal::RunRecord record = CompletedNow(std::move(*taken));
  runId_.clear();
  // A store of each login's own below the spool: a folder the keeper made
  // for one student is that student's, and another's keeper must not take it
  // for planted.
  journal::JournalPlace place{KeptJournalFolder(places_), places_.spool / record.user, record.host, record.user, false};
  Then([running, place = std::move(place), record = std::move(record)] {
    // Only once the record is kept does its unfinished copy go; else the
    // next keeper delivers that.
    if (Kept(journal::AppendRecord(place, record)) && running) running->End();
  });
}

}  // namespace quiz::keeper
