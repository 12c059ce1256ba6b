// SPDX-License-Identifier: GPL-3.0-or-later
// One "computer" of the share test (tests/journal/share_test.sh): appends
// records through the journal as a window does, each delivered by a process
// of its own, and prints the student of each record once it is kept on this
// computer, so that the test knows what must arrive.
//
// Usage: share_writer FOLDER LABEL COUNT WAIT_MS
//   WAIT_MS  how long to wait for each record's delivery before the next;
//            0 ends the program (as a closed window) without waiting.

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

RunRecord TrainingRun(const std::string& student) {
  RunRecord record;
  record.id = NewRecordId();
  record.time = LocalIsoTime(std::chrono::system_clock::now());
  record.program = "training";
  record.student = student;
  record.user = LoginName();
  record.host = HostName();
  record.test = "/srv/школа/география.key";
  record.testId = TestIdOf("key", "text");
  record.questions = {1, 2, 3, 4};
  record.answers = {"а", "б", "в", "г"};
  record.right = {true, true, true, true};
  record.attempts = std::vector<std::int32_t>{1, 1, 1, 1};
  record.rightCount = 4;
  record.asked = 4;
  record.seconds = 30;
  record.version = "1.0.0";
  record.finished = true;
  return record;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s FOLDER LABEL COUNT WAIT_MS\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::string label = argv[2];
  const int count = std::atoi(argv[3]);
  const std::chrono::milliseconds wait(std::atoi(argv[4]));
  BackgroundJournal journal(nullptr);
  for (int i = 0; i < count; ++i) {
    const std::string student = label + "-" + std::to_string(i);
    journal.Append({folder, LocalJournalFolder(), HostName(), LoginName(), false}, TrainingRun(student));
    if (!journal.WaitUntilKept(std::chrono::seconds(30))) return 1;
    std::printf("%s\n", student.c_str());
    std::fflush(stdout);
    if (wait.count() > 0) journal.WaitUntilWritten(wait);
  }
  return 0;
}
