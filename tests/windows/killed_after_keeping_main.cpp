// SPDX-License-Identifier: GPL-3.0-or-later
// A program that gives its journal one record, as exam.exe does at a run's
// end, and is killed (TerminateProcess, as Task Manager ends a program) as
// soon as the record is kept on this computer: whether its delivery has
// started by then or not, the journal's tests find the record once after
// the next start. Given a job's name it first joins that job, as a program
// a launcher starts in one, and a deliverer, it delivers by that one.
// Usage: killed_after_keeping FOLDER LOCAL_FOLDER STUDENT_NUMBER [JOB DELIVERER]
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "journal/background_journal.h"
#include "journal/delivery_call.h"
#include "journal/pending_store.h"
#include "tests/journal/sample_exam.h"

namespace journal = quiz::journal;

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) return 2;
  if (argc == 6) {
    const HANDLE job = ::OpenJobObjectA(JOB_OBJECT_ASSIGN_PROCESS, FALSE, argv[4]);
    if (job == nullptr || !::AssignProcessToJobObject(job, ::GetCurrentProcess())) return 3;
  }
  const journal::JournalPlace place{journal::NamePart(argv[1]), journal::NamePart(argv[2]), "pc01", "u"};
  journal::BackgroundJournal journal([](const journal::RunRecord&, const journal::Appended&) {},
                                     argc == 6 ? journal::NamePart(argv[5]) : journal::DelivererBesideThisProgram());
  journal.Append(place, quiz::testing::SampleExam("pc01", std::atoi(argv[3])));
  if (!journal.WaitUntilKept(std::chrono::seconds(60))) return 1;
  ::TerminateProcess(::GetCurrentProcess(), 9);
  return 1;
}
