// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's writing on Windows (journal/journal_windows.cpp and
// identity_windows.cpp) under Wine: records appended whole to the program's
// own file, a torn last line cut back, a missing share said so, the writing
// thread's outcomes in order, and ids of the shapes Linux gives.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "journal/background_journal.h"
#include "journal/identity.h"
#include "journal/journal_file.h"
#include "tests/journal/sample_exam.h"
#include "tests/support/temp_folder.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using testing::JournalLine;
using testing::SampleExam;
using testing::TempFolder;

JournalPlace PlaceIn(const fs::path& folder, bool makeFolder = false) {
  return {folder, folder / "local", "pc01", "u", makeFolder};
}

fs::path OwnFile(const fs::path& folder) { return folder / JournalFileName("pc01", "u", ProcessWriterId()); }

TEST(WindowsJournal, RecordsGoWholeOneALineIntoTheProgramsOwnFile) {
  const TempFolder folder;
  const RunRecord first = SampleExam("pc01", 1), second = SampleExam("pc01", 2);
  EXPECT_TRUE(AppendRecord(PlaceIn(folder.Path()), first).toJournal);
  EXPECT_TRUE(AppendRecord(PlaceIn(folder.Path()), second).toJournal);
  EXPECT_EQ(TempFolder::ReadFile(OwnFile(folder.Path())), JournalLine(first) + JournalLine(second));
}

TEST(WindowsJournal, ATornLastLineIsCutBackBeforeTheNextRecord) {
  const TempFolder folder;
  const RunRecord whole = SampleExam("pc01", 1), next = SampleExam("pc01", 2);
  const std::string torn = JournalLine(whole) + JournalLine(SampleExam("pc01", 3)).substr(0, 40);
  folder.Write(OwnFile(folder.Path()).filename(), torn);
  EXPECT_TRUE(AppendRecord(PlaceIn(folder.Path()), next).toJournal);
  EXPECT_EQ(TempFolder::ReadFile(OwnFile(folder.Path())), JournalLine(whole) + JournalLine(next));
}

TEST(WindowsJournal, AMissingShareIsSaidAndNotMadeWhileTheOwnFolderIsMade) {
  const TempFolder folder;
  const Appended missing = AppendRecord(PlaceIn(folder / "share"), SampleExam());
  EXPECT_FALSE(missing.toJournal);
  EXPECT_FALSE(missing.kept);
  EXPECT_NE(missing.reason.find("папки журнала нет"), std::string::npos) << missing.reason;
  EXPECT_FALSE(fs::exists(folder / "share"));
  EXPECT_TRUE(AppendRecord(PlaceIn(folder / "own" / "journal", true), SampleExam()).toJournal);
  EXPECT_TRUE(fs::is_regular_file(OwnFile(folder / "own" / "journal")));
}

TEST(WindowsJournal, TheWritingThreadReportsEachOutcomeInOrder) {
  const TempFolder folder;
  std::mutex mutex;
  std::vector<std::pair<std::string, bool>> heard;
  std::vector<RunRecord> given;
  {
    BackgroundJournal journal([&](const RunRecord& record, const Appended& appended) {
      const std::lock_guard lock(mutex);
      heard.emplace_back(record.id, appended.toJournal);
    });
    for (int n = 0; n < 3; ++n) {
      given.push_back(SampleExam("pc01", n));
      journal.Append(PlaceIn(n == 1 ? folder / "gone" : folder.Path()), given.back());
    }
    EXPECT_TRUE(journal.WaitUntilWritten(std::chrono::seconds(30)));
  }
  const std::vector<std::pair<std::string, bool>> expected{
      {given[0].id, true}, {given[1].id, false}, {given[2].id, true}};
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(TempFolder::ReadFile(OwnFile(folder.Path())), JournalLine(given[0]) + JournalLine(given[2]));
}

TEST(WindowsIdentity, IdsAndTimesHaveTheShapesLinuxGives) {
  const std::regex uuid4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const std::string a = NewRecordId(), b = NewRecordId();
  EXPECT_TRUE(std::regex_match(a, uuid4)) << a;
  EXPECT_NE(a, b);
  EXPECT_TRUE(std::regex_match(NewWriterId(), std::regex("[0-9a-f]{16}")));
  EXPECT_EQ(ProcessWriterId(), ProcessWriterId());
  const std::string time = LocalIsoTime(std::chrono::system_clock::now());
  EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)"))) << time;
  EXPECT_FALSE(LoginName().empty());
  EXPECT_FALSE(HostName().empty());
}

}  // namespace
}  // namespace quiz::journal
