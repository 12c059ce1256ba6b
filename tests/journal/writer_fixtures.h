// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the journal writer's tests share: a record of a student, the place
// of a class's share beside this computer's own folder, and the records a
// folder's journal files hold, as a reader would count them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "journal/identity.h"
#include "journal/journal_file.h"
#include "journal/pending_store.h"
#include "journal/run_record.h"
#include "tests/support/temp_folder.h"

namespace quiz::testing {

namespace fs = std::filesystem;

inline journal::RunRecord Record(const std::string& student, const std::string& host = "pc01") {
  journal::RunRecord record;
  record.id = journal::NewRecordId();
  record.time = "2026-12-24T10:15:00+03:00";
  record.program = "exam";
  record.student = student;
  record.user = "student";
  record.host = host;
  record.test = "/школа/география.key";
  record.testId = journal::TestIdOf("key", "text").value();
  record.questions = {1, 2};
  record.answers = {"а", "в"};
  record.right = {true, false};
  record.rightCount = 1;
  record.asked = 2;
  record.score = 50;
  record.grade = 2;
  record.seconds = 12;
  record.version = "1.0.0";
  record.finished = true;
  return record;
}

inline journal::JournalPlace PlaceIn(const TempFolder& folder, const std::string& host = "pc01",
                                     const char* shared = "shared") {
  return {folder / shared, folder / "local", host, "student", false};
}

inline std::size_t Waiting(const journal::JournalPlace& place) {
  return journal::PendingStore(place.localFolder, place.folder).CountWaiting();
}

// Every line of the journal files in a folder (not below it), as a reader
// would count them: the students of the whole records, and the lines that
// are no record.
struct Lines {
  std::map<std::string, int> students;  // how often each record's student is found
  std::vector<std::string> damaged;
  std::size_t files = 0;
  int Total() const {
    int total = 0;
    for (const auto& [student, count] : students) total += count;
    return total;
  }
};

inline Lines LinesIn(const fs::path& folder) {
  Lines lines;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().extension() != ".jsonl") continue;
    ++lines.files;
    std::ifstream in(entry->path(), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      std::string why;
      if (const std::optional<journal::RunRecord> record = journal::FromJsonLine(line, why)) {
        ++lines.students[record->student.value_or("")];
      } else {
        lines.damaged.push_back(entry->path().filename().string() + ": " + line.substr(0, 60));
      }
    }
  }
  return lines;
}

// Each of the students once, and nothing else.
inline void ExpectEachOnce(const fs::path& folder, const std::vector<std::string>& students, const std::string& what) {
  const Lines lines = LinesIn(folder);
  EXPECT_TRUE(lines.damaged.empty()) << what << ": " << lines.damaged.front();
  EXPECT_EQ(lines.Total(), static_cast<int>(students.size())) << what;
  for (const std::string& student : students) {
    const auto found = lines.students.find(student);
    EXPECT_EQ(found == lines.students.end() ? 0 : found->second, 1) << what << ": " << student;
  }
}

}  // namespace quiz::testing
