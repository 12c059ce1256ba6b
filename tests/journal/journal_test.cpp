// SPDX-License-Identifier: GPL-3.0-or-later
// The results journal: records as lines of JSON, appended by many computers
// and read back whole, with nothing lost when a folder cannot be written.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "journal/identity.h"
#include "journal/journal_file.h"
#include "journal/journal_reader.h"
#include "journal/run_record.h"
#include "tests/child_process.h"
#include "tests/temp_folder.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

RunRecord ExamRecord(int n = 0) {
  RunRecord record;
  record.id = NewRecordId();
  record.time = "2026-12-24T10:15:00+03:00";
  record.program = "exam";
  record.student = "Иванов Пётр " + std::to_string(n);
  record.user = "student";
  record.host = "pc01";
  record.test = "/школа/география.key";
  record.testId = TestIdOf("key", "text");
  record.questions = {1, 2, 3};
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

RunRecord TrainingRecord() {
  RunRecord record = ExamRecord();
  record.program = "training";
  record.student.reset();
  record.attempts = std::vector<std::int32_t>{1, 2, 1};
  record.score.reset();
  record.grade.reset();
  record.finished = false;
  return record;
}

TEST(RunRecordLine, ComesBackAsItWasWrittenNullsIncluded) {
  for (const RunRecord& record : {ExamRecord(), TrainingRecord()}) {
    const std::string line = ToJsonLine(record);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    std::string error;
    const std::optional<RunRecord> back = FromJsonLine(line, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, record);
  }
  const std::string line = ToJsonLine(TrainingRecord());
  EXPECT_NE(line.find("\"grade\":null"), std::string::npos) << line;
  EXPECT_NE(line.find("\"student\":null"), std::string::npos) << line;
}

TEST(RunRecordLine, ADamagedLineIsNoRecord) {
  const std::string whole = ToJsonLine(ExamRecord());
  for (const std::string& line : {whole.substr(0, whole.size() / 2), std::string("not json"), std::string("{}"),
                                  std::string("[1,2]"), std::string("{\"id\":5}")}) {
    std::string error;
    EXPECT_FALSE(FromJsonLine(line, error)) << line;
    EXPECT_FALSE(error.empty());
  }
}

TEST(Identity, IdsTimesAndTheTestsDigest) {
  // SHA-256 of "abc", given as a key "ab" and a text "c".
  EXPECT_EQ(TestIdOf("ab", "c"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  std::set<std::string> ids;
  for (int i = 0; i < 1000; ++i) ids.insert(NewRecordId());
  EXPECT_EQ(ids.size(), 1000u);
  EXPECT_EQ(ids.begin()->size(), 36u);
  const char* zone = std::getenv("TZ");
  const std::string saved = zone ? zone : "";
  ::setenv("TZ", "MSK-3", 1);
  ::tzset();
  EXPECT_EQ(LocalIsoTime(std::chrono::system_clock::from_time_t(0)), "1970-01-01T03:00:00+03:00");
  zone ? ::setenv("TZ", saved.c_str(), 1) : ::unsetenv("TZ");
  ::tzset();
}

JournalPlace PlaceIn(const TempFolder& folder, const std::string& host = "pc01") {
  return {folder / "shared", folder / "local", host, "student", false};
}

std::vector<RunRecord> ReadBack(const fs::path& path) {
  const fs::path paths[] = {path};
  return ReadJournals(paths).records;
}

TEST(JournalFile, AppendsOneLineARecordToItsComputersFile) {
  TempFolder folder;
  fs::create_directories(folder / "shared");
  const RunRecord first = ExamRecord(1), second = ExamRecord(2);
  ASSERT_TRUE(AppendRecord(PlaceIn(folder), first).toJournal);
  ASSERT_TRUE(AppendRecord(PlaceIn(folder), second).toJournal);
  EXPECT_EQ(ReadBack(folder / "shared/pc01-student.jsonl"), (std::vector<RunRecord>{first, second}));
  EXPECT_EQ(JournalFileName("pc/01", "a\nb"), "pc_01-a_b.jsonl");
  EXPECT_EQ(JournalFileName(".pc", "u"), "_pc-u.jsonl");
}

TEST(JournalFile, ATornLastLineIsNeverJoinedToTheNext) {
  TempFolder folder;
  const std::string whole = ToJsonLine(ExamRecord());
  folder.Write("shared/pc01-student.jsonl", whole + "\n" + whole.substr(0, 40));  // killed mid-write
  const RunRecord next = ExamRecord(3);
  ASSERT_TRUE(AppendRecord(PlaceIn(folder), next).toJournal);
  const fs::path paths[] = {folder / "shared"};
  const JournalsRead read = ReadJournals(paths);
  ASSERT_EQ(read.records.size(), 2u);
  EXPECT_EQ(read.records.back(), next);
  ASSERT_EQ(read.damaged.size(), 1u);
  EXPECT_EQ(read.damaged[0].line, 2);
  EXPECT_EQ(read.damaged[0].file, folder / "shared/pc01-student.jsonl");
}

// The shared folder missing, read-only, or full: the record is kept on this
// computer, and the next record that reaches the folder brings it, once.
TEST(JournalFile, NothingIsLostWhenTheFolderCannotBeWritten) {
  struct Case {
    const char* name;
    testing::ChildLimits limits;
    std::function<void(const TempFolder&)> breakIt, mendIt;
  };
  const Case cases[] = {
      {"missing",
       {},
       [](const TempFolder&) {},
       [](const TempFolder& folder) { fs::create_directories(folder / "shared"); }},
      {"read-only",
       {.asOrdinaryUser = true},
       [](const TempFolder& folder) {
         fs::create_directories(folder / "shared");
         fs::permissions(folder / "shared", fs::perms(0555));
       },
       [](const TempFolder& folder) { fs::permissions(folder / "shared", fs::perms(0777)); }},
      {"full",
       {.fileSizeLimit = 100'000},
       [](const TempFolder& folder) { folder.Write("shared/pc01-student.jsonl", std::string(99'990, 'x') + "\n"); },
       [](const TempFolder& folder) { folder.Write("shared/pc01-student.jsonl", ""); }},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    fs::create_directories(folder / "local");
    fs::permissions(folder.Path(), fs::perms(0777));
    fs::permissions(folder / "local", fs::perms(0777));
    c.breakIt(folder);
    const RunRecord kept = ExamRecord(1);
    const testing::ChildOutcome outcome = testing::RunInChild(c.limits, [&folder, &kept] {
      const Appended appended = AppendRecord(PlaceIn(folder), kept);
      return std::string(appended.toJournal ? "journal" : appended.kept ? "kept" : "lost") + ":" + appended.reason;
    });
    EXPECT_EQ(outcome.said.rfind("kept:", 0), 0u) << c.name << ": " << outcome.said;
    EXPECT_GT(outcome.said.size(), 5u) << c.name << ": the reason is given";
    EXPECT_EQ(ReadBack(folder / "local/pending"), std::vector<RunRecord>{kept}) << c.name;
    c.mendIt(folder);
    const RunRecord next = ExamRecord(2);
    ASSERT_TRUE(AppendRecord(PlaceIn(folder), next).toJournal) << c.name;
    EXPECT_EQ(ReadBack(folder / "shared"), (std::vector<RunRecord>{kept, next})) << c.name;
    EXPECT_FALSE(fs::exists(folder / "local/pending/pc01-student.jsonl")) << c.name;
    const RunRecord third = ExamRecord(3);
    ASSERT_TRUE(AppendRecord(PlaceIn(folder), third).toJournal) << c.name;
    EXPECT_EQ(ReadBack(folder / "shared").size(), 3u) << c.name << ": each once";
  }
}

pid_t Spawn(const std::function<void()>& work) {
  const pid_t child = ::fork();
  if (child == 0) {
    work();
    ::_exit(0);
  }
  return child;
}

// Thirty computers with a file each, and four programs on one more that
// share a file, all at once.
TEST(JournalFile, ThirtyComputersAtOnceLoseNothing) {
  TempFolder folder;
  fs::create_directories(folder / "shared");
  std::vector<pid_t> writers;
  for (int computer = 0; computer < 34; ++computer) {
    writers.push_back(Spawn([&folder, computer] {
      const std::string host = computer < 30 ? "pc" + std::to_string(computer) : "shared-pc";
      for (int i = 0; i < 200; ++i) {
        RunRecord record = ExamRecord(i);
        record.host = host;  // a record stands only in its own computer's file
        AppendRecord(PlaceIn(folder, host), record);
      }
    }));
  }
  for (const pid_t writer : writers) ::waitpid(writer, nullptr, 0);
  const fs::path paths[] = {folder / "shared"};
  const JournalsRead read = ReadJournals(paths);
  EXPECT_EQ(read.records.size(), 6'800u);
  EXPECT_TRUE(read.damaged.empty());
  EXPECT_FALSE(fs::exists(folder / "local/pending"));
}

// A writer killed again and again while it appends: at most its last line
// is damaged each time, and every record written whole counts.
TEST(JournalFile, AWriterKilledMidwayDamagesAtMostItsLastLine) {
  TempFolder folder;
  fs::create_directories(folder / "shared");
  constexpr int kKills = 20;
  for (int kill = 0; kill < kKills; ++kill) {
    const pid_t writer = Spawn([&folder] {
      for (int i = 0;; ++i) AppendRecord(PlaceIn(folder), ExamRecord(i));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + kill % 7));
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
  }
  const fs::path file = folder / "shared/pc01-student.jsonl";
  std::ifstream in(file);
  int whole = 0;
  for (std::string line; std::getline(in, line);) {
    std::string error;
    whole += FromJsonLine(line, error).has_value();
  }
  const fs::path paths[] = {file};
  const JournalsRead read = ReadJournals(paths);
  EXPECT_GT(read.records.size(), 0u);
  EXPECT_EQ(static_cast<int>(read.records.size()), whole);
  EXPECT_LE(static_cast<int>(read.damaged.size()), kKills);
}

}  // namespace
}  // namespace quiz::journal
