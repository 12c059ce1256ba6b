// SPDX-License-Identifier: GPL-3.0-or-later
// A program that gives its journal one record, as exam.exe does at a run's
// end, and is killed (TerminateProcess, as Task Manager ends a program) as
// soon as the record is kept on this computer: whether its delivery has
// started by then or not, the journal's tests find the record once after
// the next start.
// Usage: killed_after_keeping FOLDER LOCAL_FOLDER STUDENT_NUMBER
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "journal/background_journal.h"
#include "journal/pending_store.h"
#include "tests/journal/sample_exam.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const quiz::journal::JournalPlace place{quiz::journal::NamePart(argv[1]), quiz::journal::NamePart(argv[2]), "pc01",
                                          "u"};
  quiz::journal::BackgroundJournal journal([](const quiz::journal::RunRecord&, const quiz::journal::Appended&) {});
  journal.Append(place, quiz::testing::SampleExam("pc01", std::atoi(argv[3])));
  if (!journal.WaitUntilKept(std::chrono::seconds(60))) return 1;
  ::TerminateProcess(::GetCurrentProcess(), 9);
  return 1;
}
