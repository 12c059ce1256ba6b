// SPDX-License-Identifier: GPL-3.0-or-later
// A record marked kept is believed only where no student could have written
// its file: the file and its folder the lab's group's, closed to others.

#include "journal/kept_standing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "journal/journal_follower.h"
#include "journal/journal_reader.h"
#include "tests/journal/sample_exam.h"
#include "tests/support/temp_folder.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using testing::JournalLine;
using testing::SampleExam;
using testing::TempFolder;

constexpr unsigned kLab = 4321;

struct Standing {
  const char* name;
  unsigned fileGroup, fileMode, folderGroup, folderMode;
  bool labGroupKnown;
  bool kept;
};

class KeptStanding : public ::testing::TestWithParam<Standing> {};

TEST_P(KeptStanding, OnlyAFileNoStudentCouldReachStandsKept) {
  const Standing& row = GetParam();
  struct stat file {};
  struct stat folder {};
  file.st_gid = row.fileGroup, file.st_mode = S_IFREG | row.fileMode;
  folder.st_gid = row.folderGroup, folder.st_mode = S_IFDIR | row.folderMode;
  EXPECT_EQ(StandsKept(file, folder, row.labGroupKnown ? std::optional(kLab) : std::nullopt), row.kept);
}

INSTANTIATE_TEST_SUITE_P(Rule, KeptStanding,
                         ::testing::Values(Standing{"the_labs_journal", kLab, 0660, kLab, 02770, true, true},
                                           Standing{"read_only_file", kLab, 0440, kLab, 0750, true, true},
                                           Standing{"file_of_another_group", 100, 0660, kLab, 02770, true, false},
                                           Standing{"file_others_may_write", kLab, 0662, kLab, 02770, true, false},
                                           Standing{"folder_of_another_group", kLab, 0660, 100, 02770, true, false},
                                           Standing{"folder_others_may_write", kLab, 0660, kLab, 02773, true, false},
                                           Standing{"folder_others_may_enter", kLab, 0660, kLab, 02775, true, false},
                                           Standing{"no_lab_group_here", kLab, 0660, kLab, 02770, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A kept record forged in a folder of the student's own: the report shows
// it as not kept and names its file once; a plain record beside it is no
// problem.
// The report reads the folder once; the Results page follows it.
class KeptStandingRead : public ::testing::TestWithParam<bool> {};

TEST_P(KeptStandingRead, AKeptRecordInAnOpenFolderIsShownNotKeptAndItsFileNamed) {
  const TempFolder folder;
  ::chmod(folder.Path().c_str(), 0777);
  RunRecord forged = SampleExam();
  forged.kept = true;
  RunRecord second = SampleExam();
  second.kept = true;
  const fs::path file = folder.Path() / "pc01-u-0000000000000000.jsonl";
  std::ofstream(file) << JournalLine(SampleExam()) << JournalLine(forged) << JournalLine(second);
  const fs::path plain = folder.Path() / "pc01-v.jsonl";
  RunRecord other = SampleExam();
  other.user = "v";
  std::ofstream(plain) << JournalLine(other);
  const std::vector<fs::path> paths{folder.Path()};
  JournalFollower follower(folder.Path());
  const JournalsRead read = GetParam() ? follower.Look() : ReadJournals(paths);
  ASSERT_EQ(read.records.size(), 4U);
  for (const RunRecord& record : read.records) EXPECT_FALSE(record.kept) << record.id;
  ASSERT_EQ(read.damaged.size(), 1U);
  EXPECT_EQ(read.damaged[0].file, file);
  EXPECT_EQ(read.damaged[0].line, 2);
  EXPECT_NE(read.damaged[0].reason.find("могли изменить ученики"), std::string::npos) << read.damaged[0].reason;
}

INSTANTIATE_TEST_SUITE_P(ReportAndPage, KeptStandingRead, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "followed" : "read_once"); });

}  // namespace
}  // namespace quiz::journal
