// SPDX-License-Identifier: GPL-3.0-or-later
// quiztool publish and what check says of who may read a test.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "authoring/publishing.h"
#include "files/whole_file_writer.h"
#include "keeper/protected_test.h"
#include "tests/quiztool/run_quiztool.h"
#include "tests/support/temp_folder.h"

namespace quiz::testing {
namespace {

namespace fs = std::filesystem;
// Publishes tests and reads modes, groups and bytes back from disk to see who may read the result.
// The publish command is run on the bundled example and on a broken pair, while
// authoring::PublishTest is called directly with the process's own group, so those cases do not
// depend on the lab's group existing. The Check tests take the reader's side: what check reports
// for a key others may read, and the keeper's rules fed with plain numbers.
const fs::path kExamples = QUIZ_EXAMPLES_DIR;

// The mask 07777 keeps the setuid, setgid and sticky bits beside the nine permission bits, so a
// shared folder compares as 02755, not 0755. A failed stat is recorded as a test failure and gives
// 0, from the zeroed struct.
unsigned ModeOf(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
  return status.st_mode & 07777;
}

// On a failed stat this gives 0, which is also root's group id, so the recorded failure is what
// tells the two apart.
unsigned GroupOf(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
  return status.st_gid;
}

TEST(Publish, GivesTheTestToTheLabsGroupAloneOrSaysThereIsNone) {
  TempFolder folder;
  const fs::path published = folder / "class";
  const Outcome outcome = Quiztool({"publish", (kExamples / "geography.key").string(), published.string()});
  // The expected outcome depends on the machine: without the group the command must refuse before
  // it creates the destination, and the rest of the test is skipped by the return.
  const std::optional<unsigned> group = keeper::LabGroup();
  if (!group) {
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.err.find("нет группы training-exam: её создаёт пакет training-exam"), std::string::npos)
        << outcome.err;
    EXPECT_FALSE(fs::exists(published));
    return;
  }
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  const fs::path key = published / "geography.key";
  const fs::path text = published / "obj" / "geography.key.otv";
  EXPECT_EQ(folder.Read("class/geography.key"), TempFolder::ReadFile(kExamples / "geography.key"));
  EXPECT_EQ(folder.Read("class/obj/geography.key.otv"), TempFolder::ReadFile(kExamples / "obj/geography.key.otv"));
  for (const fs::path& file : {key, text}) {
    EXPECT_EQ(ModeOf(file), 0640U) << file;
    EXPECT_EQ(GroupOf(file), *group) << file;
  }
  EXPECT_NE(outcome.out.find("только для экзамена"), std::string::npos) << outcome.out;
  // For practice too: the key alone gets the group's execute bit the keeper looks for.
  const Outcome practice =
      Quiztool({"publish", "--training", (kExamples / "geography.key").string(), (folder / "practice").string()});
  ASSERT_EQ(practice.code, 0) << practice.err;
  // 0650 is 0640 plus 0010, the group's execute bit. The text next to it stays at 0640.
  EXPECT_EQ(ModeOf(folder / "practice" / "geography.key"), 0650U);
  EXPECT_EQ(ModeOf(folder / "practice" / "obj" / "geography.key.otv"), 0640U);
  EXPECT_NE(practice.out.find("на нём можно и тренироваться"), std::string::npos) << practice.out;
  for (const fs::path& place : {published, published / "obj"}) {
    // The leading 2 is setgid: on Linux, files created in such a folder take the folder's group.
    // Others may enter and list the folder, but the files' 0640 keeps them from reading.
    EXPECT_EQ(ModeOf(place), 02755U) << place;
    EXPECT_EQ(GroupOf(place), *group) << place;
  }
  const Outcome checked = Quiztool({"check", key.string()});
  EXPECT_NE(checked.out.find("ключ и текст читает только группа training-exam"), std::string::npos) << checked.out;
}

TEST(Publish, ATestWithErrorsIsNotPublished) {
  TempFolder folder;
  folder.Write("bad.key", std::string(256, '\0'));
  folder.Write("obj/bad.key.otv", "no markers");
  const Outcome outcome = Quiztool({"publish", (folder / "bad.key").string(), (folder / "class").string()});
  EXPECT_EQ(outcome.code, 1);
  EXPECT_NE(outcome.err.find("тест не опубликован: сначала исправьте ошибки"), std::string::npos) << outcome.err;
  EXPECT_FALSE(fs::exists(folder / "class" / "bad.key"));
}

// A test published into its own folder is refused before anything there
// changes: neither the folder's group and modes nor the test's bytes.
TEST(Publish, OntoItselfLeavesItsFolderAsItWas) {
  TempFolder folder;
  const fs::path key = folder.Write("t.key", TempFolder::ReadFile(kExamples / "geography.key"));
  folder.Write("obj/t.key.otv", TempFolder::ReadFile(kExamples / "obj/geography.key.otv"));
  // 0700 differs from the 02755 that publishing gives a folder, so a mode set before the refusal
  // would show up in the comparison below.
  fs::permissions(folder.Path(), fs::perms::owner_all);
  const unsigned modeBefore = ModeOf(folder.Path());
  const gid_t group = ::getegid();
  const struct group* entry = ::getgrgid(group);
  ASSERT_NE(entry, nullptr);
  const authoring::Published published = authoring::PublishTest(key, folder.Path(), group, entry->gr_name, 0640);
  ASSERT_TRUE(published.failure);
  EXPECT_NE(published.failure->message.find("это тот же файл"), std::string::npos) << published.failure->message;
  EXPECT_EQ(ModeOf(folder.Path()), modeBefore);
  // A freshly made obj/ has no setgid bit here, while publishing sets it, so its absence shows
  // that obj/ was not touched either.
  EXPECT_EQ(ModeOf(folder.Path() / "obj") & S_ISGID, 0u);
  EXPECT_EQ(folder.Read("t.key"), TempFolder::ReadFile(kExamples / "geography.key"));
}

// The modes come from the writer, not the process's mask, which a window's
// other threads share while they save their own files.
TEST(Publish, LeavesTheProcessMaskAsItIsWhileItWrites) {
  TempFolder folder;
  const gid_t group = ::getegid();
  const struct group* entry = ::getgrgid(group);
  ASSERT_NE(entry, nullptr);
  const mode_t mask = ::umask(022);
  std::set<mode_t> masksSeen;
  // The mask can be read only by setting it, so the hook sets 022 and at once puts back what it
  // found. The hook refers to the local masksSeen and has to be removed before this test returns.
  files::SetSaveStepHookForTesting([&masksSeen](std::string_view) {
    const mode_t now = ::umask(022);
    ::umask(now);
    masksSeen.insert(now);
    return 0;
  });
  const authoring::Published published =
      authoring::PublishTest(kExamples / "geography.key", folder / "class", group, entry->gr_name, 0640);
  files::SetSaveStepHookForTesting(nullptr);
  ::umask(mask);
  ASSERT_FALSE(published.failure) << published.failure->message;
  // Equality with a set of one also fails if the hook was not called at all, as the set would then
  // be empty.
  EXPECT_EQ(masksSeen, std::set<mode_t>{022});
  EXPECT_EQ(ModeOf(folder / "class" / "geography.key"), 0640U);
  EXPECT_EQ(ModeOf(folder / "class" / "obj" / "geography.key.otv"), 0640U);
}

TEST(Check, SaysStudentsCouldReadATestOthersMayRead) {
  TempFolder folder;
  const fs::path key = folder.Write("t.key", TempFolder::ReadFile(kExamples / "geography.key"));
  folder.Write("obj/t.key.otv", TempFolder::ReadFile(kExamples / "obj/geography.key.otv"));
  // This makes the key 0604: closed to its group but open to others. The finding is a remark on
  // standard output, so the exit code stays 0.
  fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  const Outcome checked = Quiztool({"check", key.string()});
  EXPECT_EQ(checked.code, 0);
  EXPECT_NE(checked.out.find("ученики могут прочитать ключ теста"), std::string::npos) << checked.out;
}

TEST(Check, TheRuleOfWhoMayRead) {
  constexpr unsigned kLab = 990;
  EXPECT_FALSE(keeper::StudentsCouldRead(kLab, 0640, kLab));
  EXPECT_FALSE(keeper::StudentsCouldRead(kLab, 0600, kLab));
  EXPECT_TRUE(keeper::StudentsCouldRead(kLab, 0644, kLab));
  // Group 991 instead of 990: a mode closed to others does not help when the group that may read
  // is not the lab's.
  EXPECT_TRUE(keeper::StudentsCouldRead(kLab + 1, 0640, kLab));
  // The keeper's own rule adds that the student must not own the file.
  EXPECT_TRUE(keeper::IsProtectedFile(1000, kLab, 0640, 1001, kLab));
  // The file's owner and the student are both 1001 here, so the file counts as unprotected
  // although its group and mode are right.
  EXPECT_FALSE(keeper::IsProtectedFile(1001, kLab, 0640, 1001, kLab));
  EXPECT_FALSE(keeper::IsProtectedFile(1000, kLab, 0644, 1001, kLab));
  EXPECT_FALSE(keeper::IsProtectedFile(1000, kLab + 1, 0640, 1001, kLab));
}

}  // namespace
}  // namespace quiz::testing
