// SPDX-License-Identifier: GPL-3.0-or-later
// A large journal file is read in pieces side by side: what it gives must
// be what a line-by-line reading gives, whatever line a piece's cut falls
// on, and every rule of what counts once holds across the pieces and files.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/regular_file.h"
#include "journal/journal_part.h"
#include "journal/journal_reader.h"
#include "tests/journal/sample_exam.h"
#include "tests/support/temp_folder.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using testing::JournalLine;
using testing::SampleExam;
using testing::TempFolder;

// Lines of every kind the reader meets, `count` of them, the last without
// its end: sound records, damaged lines, blank lines, a record of another
// computer, exact copies of the first record and records that take its id.
struct MixedJournal {
  std::string bytes;
  std::vector<RunRecord> records;  // each once, in order
  std::vector<int> damagedLines;   // named as they are read
  std::vector<int> conflictLines;  // named once the records are counted
};

MixedJournal MakeMixedJournal(int count) {
  MixedJournal journal;
  const RunRecord first = SampleExam("pc01", 0);
  for (int i = 0; i < count; ++i) {
    const int line = i + 1;
    RunRecord conflict = SampleExam("pc01", i);
    conflict.id = first.id;
    switch (i == 0 ? 0 : i % 50) {
      case 7:
        journal.bytes += "{broken\n";
        journal.damagedLines.push_back(line);
        break;
      case 13:
        journal.bytes += " \r\n";
        break;
      case 21:
        journal.bytes += JournalLine(SampleExam("pc03", i));
        journal.damagedLines.push_back(line);
        break;
      case 33:
        journal.bytes += JournalLine(first);
        break;
      case 41:
        journal.bytes += JournalLine(conflict);
        journal.conflictLines.push_back(line);
        break;
      default:
        journal.records.push_back(i == 0 ? first : SampleExam("pc01", i));
        journal.bytes += JournalLine(journal.records.back());
    }
  }
  journal.bytes.pop_back();  // the last line not ended
  return journal;
}

void ExpectSameLines(const JournalLines& pieces, const JournalLines& lineByLine) {
  EXPECT_EQ(pieces.records, lineByLine.records);
  EXPECT_EQ(pieces.lines, lineByLine.lines);
  ASSERT_EQ(pieces.damaged.size(), lineByLine.damaged.size());
  for (std::size_t i = 0; i < pieces.damaged.size(); ++i) {
    EXPECT_EQ(pieces.damaged[i].line, lineByLine.damaged[i].line);
    EXPECT_EQ(pieces.damaged[i].reason, lineByLine.damaged[i].reason);
  }
}

// Sizes from two pieces to many, so that the cuts fall on lines of each kind.
class JournalPieces : public ::testing::TestWithParam<int> {};

TEST_P(JournalPieces, ReadSideBySideTheyGiveWhatTheLinesGiveOneByOne) {
  const MixedJournal journal = MakeMixedJournal(GetParam());
  ASSERT_GT(journal.bytes.size(), std::size_t{2} << 20);  // split at least in two
  JournalLines pieces;
  pieces.records.push_back(SampleExam("pc01", -1));  // lines read before stay in front
  pieces.lines.push_back(1);
  const int lineEnds = AppendJournalLines(journal.bytes, "pc01-u.jsonl", 1, pieces);
  EXPECT_EQ(lineEnds, GetParam() - 1);
  JournalLines lineByLine = ReadJournalLines(journal.bytes, "pc01-u.jsonl", 1);
  lineByLine.records.insert(lineByLine.records.begin(), pieces.records.front());
  lineByLine.lines.insert(lineByLine.lines.begin(), 1);
  ExpectSameLines(pieces, lineByLine);
  EXPECT_EQ(pieces.lines.back(), GetParam() + 1);
}

TEST_P(JournalPieces, ALargeFileCountsEachRecordOnceAcrossItsPiecesAndTheNextFile) {
  TempFolder folder;
  const MixedJournal large = MakeMixedJournal(GetParam());
  folder.Write("class/pc01-u-a.jsonl", large.bytes);
  // The next file: a copy of a record of the first (passed over), one that
  // takes its id (a conflict), and a record of its own.
  RunRecord conflict = SampleExam("pc01", 1);
  conflict.id = large.records[5].id;
  const RunRecord own = SampleExam("pc01", -2);
  folder.Write("class/pc01-u-b.jsonl", JournalLine(large.records[7]) + JournalLine(conflict) + JournalLine(own));
  const JournalsRead read = ReadJournals(std::vector<fs::path>{folder / "class"});
  std::vector<RunRecord> expected = large.records;
  expected.push_back(own);
  EXPECT_EQ(read.records, expected);
  std::vector<int> named = large.damagedLines;
  named.insert(named.end(), large.conflictLines.begin(), large.conflictLines.end());
  named.push_back(2);  // the next file's conflict
  std::vector<int> lines;
  for (const DamagedLine& damaged : read.damaged) lines.push_back(damaged.line);
  EXPECT_EQ(lines, named);
  ASSERT_FALSE(read.damaged.empty());
  EXPECT_EQ(read.damaged.back().file, folder / "class/pc01-u-b.jsonl");
  EXPECT_NE(read.damaged.back().reason.find("pc01-u-a.jsonl:6"), std::string::npos) << read.damaged.back().reason;
  EXPECT_TRUE(read.unreadable.empty());
}

// 66,000 lines are more than one part of a file's reading: the room made
// after the first part holds the rest.
INSTANTIATE_TEST_SUITE_P(Sizes, JournalPieces, ::testing::Values(7'001, 12'345, 40'000, 66'000));

// A file's part is read a share a core side by side: a file cut shorter
// after its size was seen (by a byte, within a share, past a whole part)
// gives the lines up to where it ends now, as one read would, across the
// line carried from one part to the next.
class JournalPartCut : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(JournalPartCut, AFileCutShorterIsReadToWhereItEndsNow) {
  TempFolder folder;
  const MixedJournal journal = MakeMixedJournal(66'000);
  ASSERT_GT(journal.bytes.size(), std::size_t{24} << 20);  // more than a part, of many shares
  folder.Write("pc01-u.jsonl", journal.bytes);
  const files::OpenedForReading opened = files::OpenRegularFileForReading(folder / "pc01-u.jsonl");
  ASSERT_TRUE(opened.Ok());
  JournalCursor cursor;
  const JournalPart part =
      ReadJournalPart(opened.file, journal.bytes.size() + GetParam(), "pc01-u.jsonl", true, cursor);
  EXPECT_FALSE(part.unreadable);
  EXPECT_EQ(part.bytesRead, journal.bytes.size());
  EXPECT_EQ(cursor.offset, journal.bytes.size());
  EXPECT_EQ(cursor.lines, 66'000);
  ExpectSameLines(part.lines, ReadJournalLines(journal.bytes, "pc01-u.jsonl", 0));
}

INSTANTIATE_TEST_SUITE_P(Cuts, JournalPartCut,
                         ::testing::Values(std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{3} << 20,
                                           std::uint64_t{30} << 20));

// A small file before the large one: the records are gathered into room
// made for all, and the large file's copies and conflicts still count as
// they did.
TEST(JournalPieces, ASmallFileBeforeALargeOneKeepsTheOrderAndTheFirstRecord) {
  TempFolder folder;
  const RunRecord early = SampleExam("pc01", -3);
  const MixedJournal large = MakeMixedJournal(9'000);
  RunRecord taken = large.records[3];
  taken.student = "Другой";
  folder.Write("class/pc01-u-a.jsonl", JournalLine(early) + JournalLine(taken));
  folder.Write("class/pc01-u-b.jsonl", large.bytes);
  const JournalsRead read = ReadJournals(std::vector<fs::path>{folder / "class"});
  ASSERT_GT(read.records.size(), 4u);
  EXPECT_EQ(read.records[0], early);
  EXPECT_EQ(read.records[1], taken);  // the first read stands
  EXPECT_EQ(read.records.size(), large.records.size() + 1);
  const auto isTaken = [](const DamagedLine& damaged) {
    return damaged.line == 4 && damaged.reason.find("pc01-u-a.jsonl:2") != std::string::npos;
  };
  EXPECT_EQ(std::ranges::count_if(read.damaged, isTaken), 1);
  EXPECT_EQ(read.damaged.size(), large.damagedLines.size() + large.conflictLines.size() + 1);
}

}  // namespace
}  // namespace quiz::journal
