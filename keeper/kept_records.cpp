// SPDX-License-Identifier: GPL-3.0-or-later
#include "keeper/kept_records.h"

#include <fstream>

#include "journal/identity.h"
#include "journal/journal_file.h"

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

KeptRecords::KeptRecords(KeeperPlaces places, Variant variant) : places_(std::move(places)), variant_(variant) {}

KeptRecords::~KeptRecords() { Closing(); }

void KeptRecords::Loaded(const std::filesystem::path& keyPath, std::string testId) {
  LetGoOfRun();
  test_ = keyPath.string();
  testId_ = std::move(testId);
}

void KeptRecords::Named(std::optional<std::string> name) {
  nextName_ = std::move(name);
  if (observer_.InRun()) student_ = nextName_;
}

void KeptRecords::Started(const QuizState& state, bool started) {
  LetGoOfRun();
  if (!started) return;
  student_ = nextName_;
  observer_.Started(state, variant_, Now());
}

void KeptRecords::Answered(const AnswerOutcome& outcome) {
  observer_.Answered(outcome, Now());
  if (outcome.ended) Record();
}

void KeptRecords::Closing() {
  LetGoOfRun();
  if (lastWrite_.valid()) lastWrite_.wait();
}

void KeptRecords::LetGoOfRun() {
  if (observer_.HasAnswers()) {
    Record();
  } else {
    observer_.TakeRecord(Now());
  }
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

void KeptRecords::Record() {
  std::optional<journal::RunRecord> taken = observer_.TakeRecord(Now());
  if (!taken || places_.spool.empty()) return;
  journal::RunRecord record = Completed(std::move(*taken), test_, testId_, student_, places_.version);
  // A store of each login's own below the spool: a folder the keeper made
  // for one student is that student's, and another's keeper must not take it
  // for planted.
  journal::JournalPlace place{KeptJournalFolder(places_), places_.spool / record.user, record.host, record.user, false};
  // In order: each write waits for the one before.
  std::shared_future<void> before = lastWrite_;
  lastWrite_ = std::async(std::launch::async, [before, place = std::move(place), record = std::move(record)] {
                 if (before.valid()) before.wait();
                 (void)journal::AppendRecord(place, record);
               }).share();
}

}  // namespace quiz::keeper
