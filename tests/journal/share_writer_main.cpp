// SPDX-License-Identifier: GPL-3.0-or-later
// One "computer" of the share test (tests/journal/share_test.sh): appends
// records through the journal as a window does, each delivered by a process
// of its own, and prints the student of each record once it is kept on this
// computer, so that the test knows what must arrive, and on standard error
// the reason of each delivery that failed.
//
// Usage: share_writer FOLDER LABEL COUNT WAIT_MS [QUESTIONS]
//   WAIT_MS    how long to wait for each record's delivery before the next;
//              0 ends the program (as a closed window) without waiting.
//   QUESTIONS  how many questions each run answers (4): many make records
//              long, and deliveries long enough to be cut short.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "journal/background_journal.h"
#include "journal/identity.h"
#include "journal/journal_file.h"

namespace {

using namespace quiz::journal;

RunRecord TrainingRun(const std::string& student, int questions) {
  RunRecord record;
  record.id = NewRecordId();
  record.time = LocalIsoTime(std::chrono::system_clock::now());
  record.program = "training";
  record.student = student;
  record.user = LoginName();
  record.host = HostName();
  record.test = "/srv/школа/география.key";
  record.testId = TestIdOf("key", "text").value();
  static constexpr const char* kLetters[] = {"а", "б", "в", "г"};
  for (int i = 0; i < questions; ++i) {
    record.questions.push_back(i + 1);
    record.answers.emplace_back(kLetters[i % 4]);
    record.right.push_back(true);
  }
  record.attempts = std::vector<std::int32_t>(questions, 1);
  record.rightCount = questions;
  record.asked = questions;
  record.seconds = 30;
  record.version = "1.0.0";
  record.finished = true;
  return record;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: %s FOLDER LABEL COUNT WAIT_MS [QUESTIONS]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::string label = argv[2];
  const int count = std::atoi(argv[3]);
  const std::chrono::milliseconds wait(std::atoi(argv[4]));
  const int questions = argc == 6 ? std::atoi(argv[5]) : 4;
  // The reasons of failed deliveries, for the test to read.
  BackgroundJournal journal([](const RunRecord&, const Appended& appended) {
    if (!appended.toJournal) std::fprintf(stderr, "%s\n", appended.reason.c_str());
  });
  for (int i = 0; i < count; ++i) {
    const std::string student = label + "-" + std::to_string(i);
    journal.Append({folder, LocalJournalFolder(), HostName(), LoginName(), false}, TrainingRun(student, questions));
    if (!journal.WaitUntilKept(std::chrono::seconds(30))) return 1;
    std::printf("%s\n", student.c_str());
    std::fflush(stdout);
    // A delivery still going on by then goes on beside the next record.
    if (wait.count() > 0) static_cast<void>(journal.WaitUntilWritten(wait));
  }
  return 0;
}
