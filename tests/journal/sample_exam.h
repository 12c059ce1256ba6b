// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A sound record of an exam for the reader's tests: questions 1-4 asked,
// three answered, two right, "Оценка 3"; student n of computer `host`.

#include <string>

#include "journal/identity.h"
#include "journal/run_record.h"

namespace quiz::testing {

inline journal::RunRecord SampleExam(const std::string& host = "pc01", int n = 0) {
  journal::RunRecord record;
  record.id = journal::NewRecordId();
  record.time = "2026-12-24T10:15:00+03:00";
  record.program = "exam";
  record.student = "Иванов Пётр " + std::to_string(n);
  record.user = "u";
  record.host = host;
  record.test = "/школа/география.key";
  record.testId = "ab";
  record.questions = {1, 2, 3, 4};
  record.answers = {"а", "в", "в"};
  record.right = {true, false, true};
  record.rightCount = 2;
  record.asked = 3;
  record.score = 200.0 / 3;
  record.grade = 3;
  record.seconds = 41.5;
  record.version = "1.0.0";
  record.finished = true;
  return record;
}

// The record as a journal file holds it: its line and the line end.
inline std::string JournalLine(const journal::RunRecord& record) { return journal::ToJsonLine(record) + "\n"; }

}  // namespace quiz::testing
