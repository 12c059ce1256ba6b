// SPDX-License-Identifier: GPL-3.0-or-later
// Following a class's journal as it grows: the first look finds what
// ReadJournals finds, each later look reads only the bytes appended, a line
// not yet ended waits, and a file replaced is read again without doubling.

#include "journal/journal_follower.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

#include "journal/identity.h"
#include "journal/run_record.h"
#include "tests/journal/sample_exam.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using testing::JournalLine;
using testing::SampleExam;
using testing::TempFolder;

// Each test lays out journal files in a temporary folder, points a JournalFollower at it and calls
// Look() between changes to those files. A look gives what is new since the one before, so the
// order of writes and looks is the scenario itself. What a look should give is taken from
// ReadJournals over the same folder or worked out by hand from the lines written, and the growth
// of BytesRead() shows how much was read to get it. Append leaves the bytes already in the file
// alone, as a writer still at work does.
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
  // Three files of four sound lines each give 3 * 4 = 12 records; the damaged line closing each
  // file is listed apart.
  EXPECT_EQ(looked.records.size(), 12u);
  EXPECT_EQ(looked.records.size(), read.records.size());
  ASSERT_EQ(looked.damaged.size(), read.damaged.size());
  // Lines are numbered from 1, and four sound ones stand before the damaged one.
  EXPECT_EQ(looked.damaged[0].line, 5);
  EXPECT_TRUE(follower.Look().records.empty());
}

TEST(JournalFollower, ALaterLookReadsOnlyWhatWasAppendedAndWaitsForALineToEnd) {
  TempFolder folder;
  const fs::path file =
      folder.Write("pc01-u-w1.jsonl", JournalLine(SampleExam("pc01", 0)) + JournalLine(SampleExam("pc01", 1)));
  JournalFollower follower(folder.Path());
  ASSERT_EQ(follower.Look().records.size(), 2u);
  // Taken after the first look, so that reading the two starting lines stays out of the difference
  // checked below.
  const std::uint64_t before = follower.BytesRead();

  const RunRecord third = SampleExam("pc01", 2);
  const std::string line = JournalLine(third);
  Append(file, line.substr(0, 40));  // the writer is midway through its line
  EXPECT_TRUE(follower.Look().records.empty());
  // The rest brings the newline with it, and the record must come out whole although its two parts
  // arrived between different looks.
  Append(file, line.substr(40));
  const JournalsRead looked = follower.Look();
  ASSERT_EQ(looked.records.size(), 1u);
  EXPECT_EQ(looked.records[0], third);
  // The half line twice, then the whole of it: never the file again.
  EXPECT_EQ(follower.BytesRead() - before, 40 + line.size());

  // Three sound lines come before this one, two from the start and one written in two parts.
  Append(file, "{torn\n");
  const JournalsRead damaged = follower.Look();
  ASSERT_EQ(damaged.damaged.size(), 1u);
  EXPECT_EQ(damaged.damaged[0].line, 4);  // numbered on, as the report numbers it
}

// A look with nothing new opens no file: one made unreadable since, its
// size and identity as they were, is not even tried, so that over a share
// a refresh costs the listing and no round trip a file.
TEST(JournalFollower, ALookWithNothingNewOpensNoFile) {
  TempFolder folder;
  fs::permissions(folder.Path(), fs::perms(0755));
  const fs::path file = folder.Write("class/pc01-u-w1.jsonl", JournalLine(SampleExam("pc01", 0)));
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);  // the reader's own, to take its rights away
  const testing::ChildOutcome outcome = testing::RunInChild({.asOrdinaryUser = true}, [&folder, &file] {
    JournalFollower follower(folder / "class");
    const JournalsRead first = follower.Look();
    if (first.records.size() != 1) return std::string("the first look read no record");
    const std::uint64_t read = follower.BytesRead();
    // A change that is no new record: its permissions.
    if (::chmod(file.c_str(), 0) != 0) return std::string("chmod failed");
    const JournalsRead again = follower.Look();
    return std::to_string(again.records.size()) + " records, " + std::to_string(again.unreadable.size()) +
           " unreadable, " + std::to_string(follower.BytesRead() - read) + " bytes read";
  });
  EXPECT_EQ(outcome.said, "0 records, 0 unreadable, 0 bytes read");
}

TEST(JournalFollower, AReplacedFileIsReadAgainAndItsKnownRecordsCountOnce) {
  TempFolder folder;
  const RunRecord first = SampleExam("pc01", 0);
  folder.Write("pc01-u-w1.jsonl", JournalLine(first) + JournalLine(SampleExam("pc01", 1)));
  JournalFollower follower(folder.Path());
  ASSERT_EQ(follower.Look().records.size(), 2u);
  // The copy keeps the id, so changing the student makes two records that contradict each other
  // under one id.
  RunRecord changed = first;
  changed.student = "Другой";
  const fs::path replaced = folder.Write("pc01-u-w1.jsonl.new", JournalLine(first) + JournalLine(changed));
  // The rename puts another file under the journal's name in one step, so no look can meet it half
  // written.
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

// The page and `quiztool results` name the same problems in the same
// words: the follower walks as the report's reader does.
TEST(JournalFollower, NamesWhatItCannotReadAsTheReportDoes) {
  TempFolder folder;
  fs::permissions(folder.Path(), fs::perms(0755));
  folder.Write("class/pc01-u.jsonl", JournalLine(SampleExam("pc01", 1)));
  folder.Write("class/closed/pc02-u.jsonl", JournalLine(SampleExam("pc02", 2)));
  fs::permissions(folder / "class/closed", fs::perms(0));
  ASSERT_EQ(::mkfifo((folder / "class/pipe-u.jsonl").c_str(), 0644), 0);
  fs::create_directories(folder / "elsewhere");
  fs::create_directory_symlink(folder / "elsewhere", folder / "class/linked");
  fs::create_symlink(folder / "gone.jsonl", folder / "class/dangling-u.jsonl");
  fs::create_directories(folder / "class/pc03-u-0123456789abcdef.jsonl");
  folder.Write("class/secret-u.jsonl", JournalLine(SampleExam("secret", 3)));
  fs::permissions(folder / "class/secret-u.jsonl", fs::perms(0));
  const testing::ChildOutcome outcome = testing::RunInChild({.asOrdinaryUser = true}, [&folder] {
    const auto said = [&folder](const JournalsRead& read) {
      std::string text = std::to_string(read.records.size()) + " records\n";
      for (const Unreadable& unreadable : read.unreadable) {
        text += unreadable.path.lexically_relative(folder.Path()).string() + ": " + unreadable.reason + "\n";
      }
      return text;
    };
    const fs::path paths[] = {folder / "class"};
    JournalFollower follower(paths[0]);
    const std::string looked = said(follower.Look());
    // Told once: the next look names nothing it named before.
    const std::string again = said(follower.Look());
    if (again != "0 records\n") return looked + "and again\n" + again;
    return looked == said(ReadJournals(paths)) ? looked : looked + "but the report says\n" + said(ReadJournals(paths));
  });
  EXPECT_EQ(outcome.said,
            "1 records\n"
            "class/dangling-u.jsonl: файл не найден\n"
            "class/linked: ссылка на папку: по ней не читается, укажите саму папку\n"
            "class/pc03-u-0123456789abcdef.jsonl: папка с именем файла журнала\n"
            "class/pipe-u.jsonl: это не обычный файл\n"
            "class/secret-u.jsonl: нет доступа к файлу\n"
            "class/closed: нет доступа к папке\n");
}

// A folder of `count` computers' files, each with one record, followed
// until every file has stood still long enough to be looked at in turn.
struct StillFolder {
  explicit StillFolder(int count, std::size_t stillAtOnce) : follower(folder.Path(), stillAtOnce) {
    for (int pc = 0; pc < count; ++pc) files.push_back(folder.Write(Name(pc), JournalLine(SampleExam(Host(pc), 0))));
    for (std::uint32_t look = 0; look <= JournalFollower::kLooksToBeStill; ++look) static_cast<void>(follower.Look());
  }
  static std::string Host(int pc) { return "pc" + std::to_string(10 + pc); }
  static std::string Name(int pc) { return Host(pc) + "-u-w1.jsonl"; }
  // One more record in file `pc`, its run numbered `run`.
  void AddRun(int pc, int run) { Append(files[static_cast<std::size_t>(pc)], JournalLine(SampleExam(Host(pc), run))); }

  TempFolder folder;
  JournalFollower follower;
  std::vector<fs::path> files;
};

// Over a share that answers one look at a time, a look at thousands of
// files that stand still costs seconds: they are looked at in turn, a
// share a look, and each still shows what was added within its rounds.
TEST(JournalFollower, FilesThatStandStillAreLookedAtInTurn) {
  constexpr int kFiles = 6;
  constexpr std::size_t kAtOnce = 2, kRounds = (kFiles + kAtOnce - 1) / kAtOnce;
  StillFolder still(kFiles, kAtOnce);
  // Nothing new: each look takes its share, and the rounds take every file once.
  std::uint64_t looked = 0;
  for (std::size_t round = 0; round < kRounds; ++round) {
    const std::uint64_t before = still.follower.FilesLookedAt();
    EXPECT_TRUE(still.follower.Look().records.empty());
    EXPECT_LE(still.follower.FilesLookedAt() - before, kAtOnce) << "round " << round;
    looked += still.follower.FilesLookedAt() - before;
  }
  EXPECT_EQ(looked, static_cast<std::uint64_t>(kFiles));
  // A run added to every file: each shows within its rounds, a share a look.
  for (int pc = 0; pc < kFiles; ++pc) still.AddRun(pc, 1);
  std::size_t shown = 0;
  for (std::size_t round = 0; round < kRounds; ++round) {
    const std::size_t records = still.follower.Look().records.size();
    EXPECT_LE(records, kAtOnce) << "round " << round;
    shown += records;
  }
  EXPECT_EQ(shown, static_cast<std::size_t>(kFiles));
}

// What is new or has just moved is looked at at every look, whatever the turn.
TEST(JournalFollower, ANewFileAndOneJustWrittenAreLookedAtEveryLook) {
  StillFolder still(6, 2);
  still.folder.Write(StillFolder::Name(6), JournalLine(SampleExam(StillFolder::Host(6), 0)));
  EXPECT_EQ(still.follower.Look().records.size(), 1u);  // the new file, at once
  for (int run = 1; run <= 3; ++run) {
    const RunRecord added = SampleExam(StillFolder::Host(6), run);
    Append(still.folder / StillFolder::Name(6), JournalLine(added));
    const JournalsRead looked = still.follower.Look();
    ASSERT_EQ(looked.records.size(), 1u) << "run " << run;
    EXPECT_EQ(looked.records[0], added);
  }
}

// Years of files no program writes any more stand still from the first
// look: the looks just after it cost the files of the lesson in progress
// and a share of the rest, not a look at every file.
TEST(JournalFollower, FilesLongUnwrittenStandStillFromTheFirstLook) {
  TempFolder folder;
  std::vector<fs::path> old;
  for (int pc = 0; pc < 6; ++pc) {
    old.push_back(folder.Write(StillFolder::Name(pc), JournalLine(SampleExam(StillFolder::Host(pc), 0))));
    fs::last_write_time(old.back(), fs::last_write_time(old.back()) - std::chrono::hours(3));
  }
  const fs::path lesson = folder.Write(StillFolder::Name(6), JournalLine(SampleExam(StillFolder::Host(6), 0)));
  JournalFollower follower(folder.Path(), 2);
  ASSERT_EQ(follower.Look().records.size(), 7u);
  const RunRecord added = SampleExam(StillFolder::Host(6), 1);
  Append(lesson, JournalLine(added));
  const std::uint64_t before = follower.FilesLookedAt();
  const JournalsRead looked = follower.Look();
  EXPECT_LE(follower.FilesLookedAt() - before, 3u);  // the lesson's file and two of the six
  ASSERT_EQ(looked.records.size(), 1u);
  EXPECT_EQ(looked.records[0], added);
  // One of the old files written again: shown within the rounds of the six.
  const RunRecord late = SampleExam(StillFolder::Host(3), 1);
  Append(old[3], JournalLine(late));
  std::vector<RunRecord> shown;
  for (int round = 0; round < 3; ++round) std::ranges::move(follower.Look().records, std::back_inserter(shown));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], late);
}

// A folder of no more still files than a look takes is looked at whole,
// and files gone from it no longer hold the others to their turn.
TEST(JournalFollower, AFolderOfFewFilesIsLookedAtWholeEveryLook) {
  StillFolder still(6, 2);
  for (int pc = 2; pc < 6; ++pc) fs::remove(still.files[static_cast<std::size_t>(pc)]);
  static_cast<void>(still.follower.Look());  // sees them gone
  for (int run = 1; run <= 2; ++run) {
    still.AddRun(0, run);
    still.AddRun(1, run);
    const std::uint64_t lookedBefore = still.follower.FilesLookedAt();
    EXPECT_EQ(still.follower.Look().records.size(), 2u) << "run " << run;
    EXPECT_EQ(still.follower.FilesLookedAt() - lookedBefore, 2u) << "run " << run;
  }
}

}  // namespace
}  // namespace quiz::journal
