// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a test from the window's state: the key and its text whole or not
// at all, through links, with the permission bits the files had.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/windows1251.h"
#include "files/answer_key_file.h"
#include "files/file_errors.h"
#include "files/question_text_file.h"
#include "files/whole_file_writer.h"
#include "tests/support/child_process.h"
#include "tests/support/quiz_fixtures.h"
#include "tests/support/recording_view.h"
#include "tests/support/temp_folder.h"

namespace quiz::files {
namespace {

using testing::ChildLimits;
using testing::ErrorText;
using testing::KeyRecord;
using testing::RecordingView;
using testing::RunInChild;
using testing::TempFolder;

// A saved test of two questions standing in a folder, and a new test of
// three questions ready in the grid and the question area.
struct SavedTest {
  SavedTest() {
    oldKey = KeyRecord("а"_cp1251) + KeyRecord("б"_cp1251);
    oldText = std::string("Вопрос№1 старый\r\nВопрос№2\r\nВопрос№0\r\nВопрос№3\r\n"_cp1251);
    folder.Write("t.key", *oldKey);
    folder.Write("t.key.otv", *oldText);
    testing::LoadLetters(state, "210");
    view.SetText(TextBox::Memo1, std::string(2000, 'x'));
  }
  std::string Save() {
    return ErrorText([this] { SaveTest(state, view, folder.Path(), folder / "t.key", 3); });
  }
  // A pipe or folder in a file's place (no old bytes) must still be there.
  void ExpectUnchanged(const std::string& why) const {
    for (const auto& [name, bytes] : {std::pair{"t.key", oldKey}, std::pair{"t.key.otv", oldText}}) {
      if (bytes) {
        EXPECT_EQ(folder.Read(name), *bytes) << why;
      } else {
        EXPECT_FALSE(std::filesystem::is_regular_file(folder / name)) << why;
      }
    }
  }
  void ExpectNoTemporaries(const std::string& why) const {
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      EXPECT_NE(entry.path().filename().string().front(), '.') << why << ": " << entry.path();
    }
  }
  TempFolder folder;
  QuizState state;
  RecordingView view;
  std::optional<std::string> oldKey;
  std::optional<std::string> oldText;
};

TEST(SaveTestFiles, WritesBothFilesAndLeavesNoTemporaries) {
  SavedTest test;
  EXPECT_EQ(test.Save(), "no error");
  EXPECT_EQ(test.folder.Read("t.key"), KeyRecord("в"_cp1251) + KeyRecord("б"_cp1251) + KeyRecord("а"_cp1251));
  EXPECT_EQ(test.folder.Read("t.key.otv"), std::string(2000, 'x'));
  test.ExpectNoTemporaries("after a save");
}

// The key is 768 bytes and the text 2,000: a size limit between the two stops
// the save in the text, one below the key stops it in the key.
struct FailedSaveCase {
  const char* name;
  ChildLimits limits;
  std::function<void(SavedTest&)> prepare;
  std::string error;  // empty when the program is killed
};

TEST(SaveTestFiles, AFailedSaveLeavesTheOldKeyAndTextByteForByte) {
  const auto nothing = [](SavedTest&) {};
  const FailedSaveCase cases[] = {
      {"disk full in the key", {.fileSizeLimit = 500}, nothing, "Disk full"},
      {"disk full in the text", {.fileSizeLimit = 1000}, nothing, "Disk full"},
      {"folder refuses new files",
       {.asOrdinaryUser = true},
       [](SavedTest& test) { std::filesystem::permissions(test.folder.Path(), std::filesystem::perms(0555)); },
       "File access denied"},
      {"text name is a folder",
       {},
       [](SavedTest& test) {
         std::filesystem::remove(test.folder / "t.key.otv");
         std::filesystem::create_directory(test.folder / "t.key.otv");
         test.oldText.reset();
       },
       "Cannot create file t.key.otv"},
      {"key name is a pipe",
       {},
       [](SavedTest& test) {
         std::filesystem::remove(test.folder / "t.key");
         ASSERT_EQ(::mkfifo((test.folder / "t.key").c_str(), 0644), 0);
         test.oldKey.reset();
       },
       "File access denied"},
      {"killed in the key", {.fileSizeLimit = 500, .ignoreFileSizeSignal = false}, nothing, ""},
      {"killed in the text", {.fileSizeLimit = 1000, .ignoreFileSizeSignal = false}, nothing, ""},
  };
  for (const FailedSaveCase& c : cases) {
    SavedTest test;
    c.prepare(test);
    std::filesystem::permissions(test.folder.Path(),
                                 std::filesystem::perms::others_exec | std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    const testing::ChildOutcome outcome = RunInChild(c.limits, [&test] { return test.Save(); });
    if (c.error.empty()) {
      EXPECT_TRUE(outcome.killed) << c.name << ": " << outcome.said;
    } else {
      EXPECT_FALSE(outcome.killed) << c.name;
      EXPECT_EQ(outcome.said, c.error) << c.name;
    }
    test.ExpectNoTemporaries(c.name);  // unnamed temporaries: a killed save leaves none either
    std::filesystem::permissions(test.folder.Path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    test.ExpectUnchanged(c.name);
  }
}

TEST(SaveTestFiles, RefusesATextThatCouldNotBeLoadedAgainBeforeWritingAnything) {
  SavedTest test;
  // Each LF becomes CR LF on loading: half the capacity and one more is too much.
  test.view.SetText(TextBox::Memo1, std::string(kQuestionTextCapacity / 2 + 1, '\n'));
  const std::string error = test.Save();
  EXPECT_NE(error.find(std::to_string(kQuestionTextCapacity + 2)), std::string::npos) << error;
  EXPECT_EQ(error.rfind(std::string("Текст вопросов не сохранён"_cp1251), 0), 0u) << error;
  test.ExpectUnchanged("text too long");
  EXPECT_EQ(test.state.AnswerKey[1].Text(), "в"_cp1251);  // loaded, not yet taken from the grid: unchanged
}

// A key saved through a link: the key's file is replaced, the link stays,
// and the text goes beside the real key under the real key's name.
TEST(SaveTestFiles, WritesThroughALinkAndKeepsPermissionBits) {
  SavedTest test;
  std::filesystem::create_directory(test.folder / "other");
  std::filesystem::rename(test.folder / "t.key", test.folder / "other/real.key");
  std::filesystem::rename(test.folder / "t.key.otv", test.folder / "other/real.key.otv");
  std::filesystem::create_symlink("other/real.key", test.folder / "t.key");
  std::filesystem::permissions(test.folder / "other/real.key", std::filesystem::perms(0640));
  std::filesystem::permissions(test.folder / "other/real.key.otv", std::filesystem::perms(0604));
  ASSERT_EQ(test.Save(), "no error");
  EXPECT_TRUE(std::filesystem::is_symlink(test.folder / "t.key"));
  EXPECT_EQ(test.folder.Read("other/real.key").size(), 3u * 256);
  EXPECT_EQ(test.folder.Read("other/real.key.otv"), std::string(2000, 'x'));
  EXPECT_FALSE(std::filesystem::exists(test.folder / "t.key.otv"));
  EXPECT_EQ(std::filesystem::status(test.folder / "other/real.key").permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(std::filesystem::status(test.folder / "other/real.key.otv").permissions(), std::filesystem::perms(0604));
}

TEST(SaveTestFiles, ANewFileGetsTheUsualPermissionBits) {
  TempFolder folder;
  QuizState state;
  const mode_t mask = ::umask(022);
  SaveKey(state, folder / "new.key", 1);
  ::umask(mask);
  EXPECT_EQ(std::filesystem::status(folder / "new.key").permissions(), std::filesystem::perms(0644));
}

TEST(SaveTestFiles, ALoopOfLinksIsABrokenPath) {
  TempFolder folder;
  std::filesystem::create_symlink("b", folder / "a");
  std::filesystem::create_symlink("a", folder / "b");
  QuizState state;
  EXPECT_EQ(ErrorText([&] { SaveKey(state, folder / "a", 1); }), "File not found");
  EXPECT_EQ(ErrorText([&] { LoadKey(state, folder / "a"); }), "File not found");
}

}  // namespace
}  // namespace quiz::files
