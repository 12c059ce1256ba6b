// SPDX-License-Identifier: GPL-3.0-or-later
// Following a class's journal as it grows: the first look finds what
// ReadJournals finds, each later look reads only the bytes appended, a line
// not yet ended waits, and a file replaced is read again without doubling.

#include "journal/journal_follower.h"

#include <gtest/gtest.h>

#include <fstream>

#include "journal/identity.h"
#include "journal/run_record.h"
#include "tests/journal/sample_exam.h"
#include "tests/temp_folder.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using testing::JournalLine;
using testing::SampleExam;
using testing::TempFolder;

void Append(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

TEST(JournalFollower, TheFirstLookFindsWhatTheReportFinds) {
  TempFolder folder;
  for (int pc = 1; pc <= 3; ++pc) {
    std::string lines;
    for (int n = 0; n < 4; ++n) lines += JournalLine(SampleExam("pc0" + std::to_string(pc), n));
    folder.Write("kab/pc0" + std::to_string(pc) + "-u-w1.jsonl", lines + "{damaged\n");
  }
  JournalFollower follower(folder.Path());
  const JournalsRead looked = follower.Look();
  const fs::path paths[] = {folder.Path()};
  const JournalsRead read = ReadJournals(paths);
  EXPECT_EQ(looked.records.size(), 12u);
  EXPECT_EQ(looked.records.size(), read.records.size());
  ASSERT_EQ(looked.damaged.size(), read.damaged.size());
  EXPECT_EQ(looked.damaged[0].line, 5);
  EXPECT_TRUE(follower.Look().records.empty());
}

TEST(JournalFollower, ALaterLookReadsOnlyWhatWasAppendedAndWaitsForALineToEnd) {
  TempFolder folder;
  const fs::path file =
      folder.Write("pc01-u-w1.jsonl", JournalLine(SampleExam("pc01", 0)) + JournalLine(SampleExam("pc01", 1)));
  JournalFollower follower(folder.Path());
  ASSERT_EQ(follower.Look().records.size(), 2u);
  const std::uint64_t before = follower.BytesRead();

  const RunRecord third = SampleExam("pc01", 2);
  const std::string line = JournalLine(third);
  Append(file, line.substr(0, 40));  // the writer is midway through its line
  EXPECT_TRUE(follower.Look().records.empty());
  Append(file, line.substr(40));
  const JournalsRead looked = follower.Look();
  ASSERT_EQ(looked.records.size(), 1u);
  EXPECT_EQ(looked.records[0], third);
  // The half line twice, then the whole of it: never the file again.
  EXPECT_EQ(follower.BytesRead() - before, 40 + line.size());

  Append(file, "{torn\n");
  const JournalsRead damaged = follower.Look();
  ASSERT_EQ(damaged.damaged.size(), 1u);
  EXPECT_EQ(damaged.damaged[0].line, 4);  // numbered on, as the report numbers it
}

TEST(JournalFollower, AReplacedFileIsReadAgainAndItsKnownRecordsCountOnce) {
  TempFolder folder;
  const RunRecord first = SampleExam("pc01", 0);
  folder.Write("pc01-u-w1.jsonl", JournalLine(first) + JournalLine(SampleExam("pc01", 1)));
  JournalFollower follower(folder.Path());
  ASSERT_EQ(follower.Look().records.size(), 2u);
  RunRecord changed = first;
  changed.student = "Другой";
  const fs::path replaced = folder.Write("pc01-u-w1.jsonl.new", JournalLine(first) + JournalLine(changed));
  fs::rename(replaced, folder.Path() / "pc01-u-w1.jsonl");
  const JournalsRead looked = follower.Look();
  EXPECT_TRUE(looked.records.empty());
  ASSERT_EQ(looked.damaged.size(), 1u);  // the same id with other content
  EXPECT_EQ(looked.damaged[0].line, 2);
}

TEST(JournalFollower, AFolderNotThereIsNamed) {
  JournalFollower follower("/nonexistent/journal");
  const JournalsRead looked = follower.Look();
  ASSERT_EQ(looked.unreadable.size(), 1u);
  EXPECT_FALSE(looked.unreadable[0].reason.empty());
}

}  // namespace
}  // namespace quiz::journal
