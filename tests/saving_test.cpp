// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a test whole or not at all, and loading only regular files without
// ever blocking.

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
#include "tests/child_process.h"
#include "tests/quiz_fixtures.h"
#include "tests/recording_view.h"
#include "tests/temp_folder.h"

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

using StringPair = std::pair<std::string, std::string>;
const StringPair kOldPair{"old key", "old text"};

// A pair written through the pair writer: a key and its text in one folder.
struct Pair {
  explicit Pair(std::string keyName = "t.key", std::string key = "old key")
      : keyName(std::move(keyName)), textName("obj/" + this->keyName + ".otv") {
    folder.Write(this->keyName, key);
    folder.Write(textName, "old text");
  }
  // Writes a new pair, failing (errno) or killing the process at a step.
  void Write(std::string_view key, std::string_view text, std::span<const std::filesystem::path> inputs = {}) const {
    const FileToWrite files[] = {
        {.target = folder / keyName, .bytes = key, .createErrorName = {}, .createFolder = false},
        {.target = folder / textName, .bytes = text, .createErrorName = {}, .createFolder = true},
    };
    WriteFilesWhole(files, inputs);
  }
  std::pair<std::string, std::string> Read() const { return {folder.Read(keyName), folder.Read(textName)}; }
  // Nothing hidden beside either target: no temporary, nothing kept.
  void ExpectNothingLeft(const std::string& why) const {
    for (const auto& inFolder : {folder.Path(), folder / "obj"}) {
      for (const auto& entry : std::filesystem::directory_iterator(inFolder)) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << why << ": " << entry.path();
      }
    }
  }
  TempFolder folder;
  std::string keyName, textName;
};

const char* const kSaveSteps[] = {"written", "kept", "renaming 0", "renamed 0", "renaming 1", "renamed 1"};

TEST(PairWriter, AFailureAtAnyStepLeavesTheOldPairAndNamesItsFile) {
  for (const char* step : kSaveSteps) {
    Pair pair;
    SetSaveStepHookForTesting([step](std::string_view now) { return now == step ? EACCES : 0; });
    std::string failedFile;
    try {
      pair.Write("new key", "new text");
    } catch (const WriteFailed& failure) {
      failedFile = failure.Target().filename().string();
    }
    SetSaveStepHookForTesting(nullptr);
    EXPECT_EQ(pair.Read(), kOldPair) << step;
    EXPECT_EQ(failedFile, std::string(step).ends_with('1') ? "t.key.otv" : "t.key") << step;
    pair.ExpectNothingLeft(step);
  }
}

TEST(PairWriter, AKillAtAnyStepIsMendedByTheNextSave) {
  for (const char* step : kSaveSteps) {
    Pair pair;
    const testing::ChildOutcome outcome = RunInChild({}, [&pair, step] {
      SetSaveStepHookForTesting([step](std::string_view now) {
        if (now == step) ::kill(::getpid(), SIGKILL);
        return 0;
      });
      pair.Write("new key", "new text");
      return std::string("not killed");
    });
    ASSERT_TRUE(outcome.killed) << step << ": " << outcome.said;
    // Once the old files are kept, until the save is done, they say it was
    // interrupted.
    EXPECT_EQ(HasInterruptedSave(pair.folder / "t.key"), std::string_view(step) != "written") << step;
    // The next save puts the old pair back first; a failure before it
    // writes anything leaves exactly that.
    SetSaveStepHookForTesting([](std::string_view now) { return now == "written" ? EIO : 0; });
    EXPECT_THROW(pair.Write("third key", "third text"), WriteFailed);
    SetSaveStepHookForTesting(nullptr);
    EXPECT_EQ(pair.Read(), kOldPair) << step;
    EXPECT_FALSE(HasInterruptedSave(pair.folder / "t.key")) << step;
    pair.Write("third key", "third text");
    EXPECT_EQ(pair.Read(), (StringPair{"third key", "third text"})) << step;
    pair.ExpectNothingLeft(step);
  }
}

TEST(PairWriter, OneWriterAtATime) {
  Pair pair;
  const std::pair<std::string, std::string> a{std::string(300, 'a'), std::string(70'000, 'A')};
  const std::pair<std::string, std::string> b{std::string(5, 'b'), std::string(9, 'B')};
  for (int round = 0; round < 100; ++round) {
    std::vector<pid_t> writers;
    for (int i = 0; i < 8; ++i) {
      const pid_t child = ::fork();
      if (child == 0) {
        const auto& mine = i % 2 ? a : b;
        try {
          pair.Write(mine.first, mine.second);
        } catch (const WriteFailed&) {
          ::_exit(1);
        }
        ::_exit(0);
      }
      writers.push_back(child);
    }
    int failed = 0;
    for (const pid_t writer : writers) {
      int status = 0;
      ::waitpid(writer, &status, 0);
      failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    ASSERT_EQ(failed, 0) << "round " << round;
    const auto now = pair.Read();
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.first.size() << " " << now.second.size();
  }
  pair.ExpectNothingLeft("after the rounds");
}

TEST(PairWriter, RefusesReadOnlyTargetsAndTheCommandsOwnInputs) {
  using Reason = WriteFailed::Reason;
  const auto reasonOf = [](const Pair& pair, std::span<const std::filesystem::path> inputs) {
    try {
      pair.Write("new key", "new text", inputs);
    } catch (const WriteFailed& failure) {
      return std::optional(failure.Why());
    }
    return std::optional<Reason>();
  };
  {
    Pair pair;  // read-only for its owner and for root alike
    std::filesystem::permissions(pair.folder / "obj/t.key.otv", std::filesystem::perms(0444));
    EXPECT_EQ(reasonOf(pair, {}), Reason::ReadOnly);
    EXPECT_EQ(pair.Read(), kOldPair);
    pair.ExpectNothingLeft("read-only");
  }
  {
    Pair pair;  // an input reached through a link is the same file
    std::filesystem::create_symlink(pair.folder / "t.key", pair.folder / "link");
    const std::filesystem::path inputs[] = {pair.folder / "source", pair.folder / "link"};
    EXPECT_EQ(reasonOf(pair, inputs), Reason::SameAsInput);
    EXPECT_EQ(pair.Read(), kOldPair);
  }
  {
    Pair pair;  // two targets that are one file
    std::filesystem::remove(pair.folder / "obj/t.key.otv");
    std::filesystem::create_hard_link(pair.folder / "t.key", pair.folder / "obj/t.key.otv");
    EXPECT_EQ(reasonOf(pair, {}), Reason::SameTarget);
    EXPECT_EQ(pair.folder.Read("t.key"), "old key");
  }
  {
    Pair pair;  // a folder where the text's folder should be; nothing is made
    std::filesystem::remove_all(pair.folder / "obj");
    pair.folder.Write("obj", "a file");
    EXPECT_EQ(reasonOf(pair, {}), Reason::FolderIsFile);
    EXPECT_EQ(pair.folder.Read("t.key"), "old key");
  }
}

TEST(PairWriter, MakesAMissingFolderOnlyWhenItWritesAndKeepsOwners) {
  Pair pair;
  std::filesystem::remove_all(pair.folder / "obj");
  std::filesystem::remove(pair.folder / "t.key");
  std::filesystem::create_directory(pair.folder / "t.key");  // a folder as the key
  EXPECT_THROW(pair.Write("k", "t"), WriteFailed);
  EXPECT_FALSE(std::filesystem::exists(pair.folder / "obj"));
  std::filesystem::remove(pair.folder / "t.key");
  pair.Write("k", "t");
  EXPECT_EQ(pair.Read(), (StringPair{"k", "t"}));
  if (::geteuid() == 0) {  // root keeps another user's file that user's
    ASSERT_EQ(::chown((pair.folder / "t.key").c_str(), 65534, 65534), 0);
    pair.Write("k2", "t2");
    struct stat key {};
    ASSERT_EQ(::stat((pair.folder / "t.key").c_str(), &key), 0);
    EXPECT_EQ(key.st_uid, 65534u);
    EXPECT_EQ(key.st_gid, 65534u);
  }
}

// The file systems a save may meet, as the fault hook makes them: the
// ordinary one, one that refuses hard links (a share, or a file of another
// user under protected_hardlinks), one without O_TMPFILE, and a share
// mounted through FUSE that has neither.
struct FileSystemKind {
  const char* name;
  bool noLinks;
  bool noTmpfile;
};
const FileSystemKind kFileSystems[] = {
    {"ordinary", false, false},
    {"no hard links", true, false},
    {"no O_TMPFILE", false, true},
    {"share with neither", true, true},
};

// A hook that makes the calls a kind lacks fail as there, and then asks
// `then` about the step.
SaveStepHook As(const FileSystemKind& kind, std::function<int(std::string_view)> then = nullptr) {
  return [kind, then](std::string_view step) {
    if (kind.noLinks && step.starts_with("link ")) return EPERM;
    if (kind.noTmpfile && step.starts_with("tmpfile ")) return EOPNOTSUPP;
    if (step.starts_with("link ") || step.starts_with("tmpfile ")) return 0;
    return then ? then(step) : 0;
  };
}

const char* const kAllSaveSteps[] = {"looked",     "written",   "copied 0",   "copied 1", "kept",
                                     "renaming 0", "renamed 0", "renaming 1", "renamed 1"};

TEST(PairWriter, EveryFileSystemKindSavesWholeAndMendsAKillAtAnyStep) {
  for (const FileSystemKind& kind : kFileSystems) {
    {
      Pair pair;
      SetSaveStepHookForTesting(As(kind));
      pair.Write("new key", "new text");
      SetSaveStepHookForTesting(nullptr);
      EXPECT_EQ(pair.Read(), (StringPair{"new key", "new text"})) << kind.name;
      pair.ExpectNothingLeft(kind.name);
    }
    for (const char* step : kAllSaveSteps) {
      const std::string why = std::string(kind.name) + ", " + step;
      Pair pair;
      const testing::ChildOutcome outcome = RunInChild({}, [&pair, &kind, step] {
        SetSaveStepHookForTesting(As(kind, [step](std::string_view now) {
          if (now == step) ::kill(::getpid(), SIGKILL);
          return 0;
        }));
        pair.Write("new key", "new text");
        return std::string("not killed");
      });
      // A copy is made only where links are refused.
      const bool copies = kind.noLinks;
      if (!copies && std::string_view(step).starts_with("copied")) {
        EXPECT_FALSE(outcome.killed) << why;
        continue;
      }
      ASSERT_TRUE(outcome.killed) << why << ": " << outcome.said;
      SetSaveStepHookForTesting(As(kind, [](std::string_view now) { return now == "written" ? EIO : 0; }));
      EXPECT_THROW(pair.Write("third key", "third text"), WriteFailed) << why;
      SetSaveStepHookForTesting(nullptr);
      EXPECT_EQ(pair.Read(), kOldPair) << why;
      EXPECT_FALSE(HasInterruptedSave(pair.folder / "t.key")) << why;
      SetSaveStepHookForTesting(As(kind));
      pair.Write("third key", "third text");
      SetSaveStepHookForTesting(nullptr);
      EXPECT_EQ(pair.Read(), (StringPair{"third key", "third text"})) << why;
      pair.ExpectNothingLeft(why);
    }
  }
}

// Where links are refused, a kill while the old key is being copied must
// not leave a short copy that a later save would put back over the key.
TEST(PairWriter, AKillWhileKeepingACopyNeverShortensTheKey) {
  const std::string oldKey(5000, 'k');
  for (const rlim_t limit : {rlim_t{1}, rlim_t{2500}, rlim_t{4999}}) {
    Pair pair("t.key", oldKey);
    const testing::ChildOutcome outcome = RunInChild({.fileSizeLimit = limit, .ignoreFileSizeSignal = false}, [&pair] {
      SetSaveStepHookForTesting(As(kFileSystems[1]));
      pair.Write("k", "t");  // the temporaries fit under the limit; the copy of the key does not
      return std::string("not killed");
    });
    ASSERT_TRUE(outcome.killed) << limit << ": " << outcome.said;
    EXPECT_FALSE(HasInterruptedSave(pair.folder / "t.key")) << limit;  // nothing kept, nothing replaced
    SetSaveStepHookForTesting(As(kFileSystems[1], [](std::string_view now) { return now == "written" ? EIO : 0; }));
    EXPECT_THROW(pair.Write("k2", "t2"), WriteFailed);
    SetSaveStepHookForTesting(nullptr);
    EXPECT_EQ(pair.Read(), (StringPair{oldKey, "old text"})) << limit;
    pair.ExpectNothingLeft(std::to_string(limit));
  }
}

// A copy kept in place of a link keeps the old file's permission bits, so
// that a save put back leaves the key as it was.
TEST(PairWriter, AKeptCopyPutBackKeepsThePermissionBits) {
  Pair pair;
  std::filesystem::permissions(pair.folder / "t.key", std::filesystem::perms(0640));
  SetSaveStepHookForTesting(As(kFileSystems[1], [](std::string_view now) { return now == "renaming 1" ? EIO : 0; }));
  EXPECT_THROW(pair.Write("new key", "new text"), WriteFailed);
  SetSaveStepHookForTesting(nullptr);
  EXPECT_EQ(pair.Read(), kOldPair);
  EXPECT_EQ(std::filesystem::status(pair.folder / "t.key").permissions(), std::filesystem::perms(0640));
  pair.ExpectNothingLeft("put back");
}

// The longest key name whose text name (name + ".otv") the file system
// still takes: the writer's own names beside it must fit too.
TEST(PairWriter, TakesTheLongestKeyNameAFolderHolds) {
  std::string longest;
  while (longest.size() < 250) longest += "к";  // two bytes a letter
  longest += "y";
  ASSERT_EQ(longest.size(), 251u);
  for (const char* step : kSaveSteps) {
    Pair pair(longest);
    const testing::ChildOutcome outcome = RunInChild({}, [&pair, step] {
      SetSaveStepHookForTesting([step](std::string_view now) {
        if (now == step) ::kill(::getpid(), SIGKILL);
        return 0;
      });
      pair.Write("new key", "new text");
      return std::string("not killed");
    });
    ASSERT_TRUE(outcome.killed) << step << ": " << outcome.said;
    EXPECT_EQ(HasInterruptedSave(pair.folder / longest), std::string_view(step) != "written") << step;
    pair.Write("third key", "third text");
    EXPECT_EQ(pair.Read(), (StringPair{"third key", "third text"})) << step;
    pair.ExpectNothingLeft(step);
  }
}

// A save killed by an earlier version left its kept files under the names
// it used then; they are recognised and mended as this version's.
TEST(PairWriter, MendsASaveInterruptedUnderTheEarlierNames) {
  Pair pair;
  pair.folder.Write(".t.key.quiz-old", "old key");
  pair.folder.Write("t.key", "new key");  // renamed, the text not yet
  pair.folder.Write("obj/.t.key.otv.quiz-old", "old text");
  EXPECT_TRUE(HasInterruptedSave(pair.folder / "t.key"));
  SetSaveStepHookForTesting([](std::string_view now) { return now == "written" ? EIO : 0; });
  EXPECT_THROW(pair.Write("third key", "third text"), WriteFailed);
  SetSaveStepHookForTesting(nullptr);
  EXPECT_EQ(pair.Read(), kOldPair);
  pair.ExpectNothingLeft("mended");
}

// In a folder others may write, another user may plant obj/ as a link in
// the moment between the save's look and its making the folder: the link
// is refused then too, and nothing is written through it.
TEST(PairWriter, AFolderLinkPlantedWhileTheSaveLooksIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user is made with lchown, which takes root";
  Pair pair;
  std::filesystem::remove_all(pair.folder / "obj");
  std::filesystem::create_directory(pair.folder / "elsewhere");
  std::filesystem::permissions(pair.folder.Path(), std::filesystem::perms(01777));
  SetSaveStepHookForTesting([&pair](std::string_view step) {
    if (step != "making 1") return 0;
    std::filesystem::create_directory_symlink(pair.folder / "elsewhere", pair.folder / "obj");
    return ::lchown((pair.folder / "obj").c_str(), 65534, 65534) == 0 ? 0 : EIO;
  });
  std::optional<WriteFailed::Reason> reason;
  try {
    pair.Write("new key", "new text");
  } catch (const WriteFailed& failure) {
    reason = failure.Why();
  }
  SetSaveStepHookForTesting(nullptr);
  EXPECT_EQ(reason, WriteFailed::Reason::ForeignLink);
  EXPECT_EQ(pair.folder.Read("t.key"), "old key");
  EXPECT_TRUE(std::filesystem::is_empty(pair.folder / "elsewhere"));
}

// Every file under a folder with its bytes, every link with its target and
// every folder, none followed: equal before and after means nothing there
// was written.
std::map<std::string, std::string> Everything(const std::filesystem::path& folder) {
  std::map<std::string, std::string> seen;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(entry.path(), folder).string();
    if (entry.is_symlink()) {
      seen[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else {
      seen[name] = entry.is_regular_file() ? TempFolder::ReadFile(entry.path()) : "folder";
    }
  }
  return seen;
}

// A pair in away/test/, where another user may move entries: away/ is that
// user's own folder on the way, test/ and obj/ are open to all without the
// sticky bit. outside/ holds what that user's links lead to.
struct SwapScene {
  SwapScene() {
    std::filesystem::permissions(root.Path(), std::filesystem::perms(0755));
    root.Write("away/test/t.key", "old key");
    root.Write("away/test/obj/t.key.otv", "old text");
    for (const char* victim : {"outside/t.key", "outside/obj/t.key.otv"}) root.Write(victim, "victim");
    EXPECT_EQ(::chown((root / "away").c_str(), kAnotherUser, kAnotherUser), 0);
    std::filesystem::permissions(root / "away/test", std::filesystem::perms(0777));
    std::filesystem::permissions(root / "away/test/obj", std::filesystem::perms(0777));
  }
  void Write() const {
    const FileToWrite files[] = {
        {.target = root / "away/test/t.key", .bytes = "new key", .createErrorName = {}, .createFolder = false},
        {.target = root / "away/test/obj/t.key.otv", .bytes = "new text", .createErrorName = {}, .createFolder = true},
    };
    WriteFilesWhole(files);
  }
  // What the other user does: moves the entry aside and puts a link of
  // theirs to `to` in its place.
  void SwapForALink(const std::string& entry, const std::string& to) const {
    std::filesystem::rename(root / entry, root / (entry + ".moved"));
    std::filesystem::create_symlink(root / to, root / entry);
    EXPECT_EQ(::lchown((root / entry).c_str(), kAnotherUser, kAnotherUser), 0) << entry;
  }
  // The bytes of a regular file, "(link)" for a link: never followed.
  std::string Bytes(const std::string& name) const {
    if (std::filesystem::is_symlink(root / name)) return "(link)";
    return root.Read(name);
  }
  static constexpr uid_t kAnotherUser = 65534;
  TempFolder root;
};

struct SwapCase {
  const char* entry;  // what is swapped for a link
  const char* to;     // where the link leads
  // Where the save that goes on in what it opened leaves the new pair, and
  // where the old pair stands when it stops instead.
  StringPair newPlaces, oldPlaces;
  // The key is renamed into place before "renaming 1": swapping it then
  // only moves the new key aside.
  bool renamedFirst = false;
};

// The steps after the save has looked at the targets: before and after
// the temporaries, once the old files are kept, and between the renames.
const char* const kStepsAfterTheLook[] = {"looked", "tmpfile 1", "written", "kept", "renaming 0", "renaming 1"};

// An entry on the way swapped for another user's link to a file outside,
// in the moment after the save has looked at it: the save goes on in the
// folders it opened (or stops, leaving the old pair), and the files the
// link leads to are never written, nor is anything made beside them.
TEST(PairWriter, AnEntrySwappedForALinkAfterTheLookIsNeverWrittenThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "a folder and links of another user are made with chown, which takes root";
  const SwapCase cases[] = {
      {"away/test",
       "outside",
       {"away/test.moved/t.key", "away/test.moved/obj/t.key.otv"},
       {"away/test.moved/t.key", "away/test.moved/obj/t.key.otv"}},
      {"away/test/obj",
       "outside/obj",
       {"away/test/t.key", "away/test/obj.moved/t.key.otv"},
       {"away/test/t.key", "away/test/obj.moved/t.key.otv"}},
      {"away/test/t.key",
       "outside/t.key",
       {"away/test/t.key", "away/test/obj/t.key.otv"},
       {"away/test/t.key.moved", "away/test/obj/t.key.otv"},
       true},
      {"away/test/obj/t.key.otv",
       "outside/obj/t.key.otv",
       {"away/test/t.key", "away/test/obj/t.key.otv"},
       {"away/test/t.key", "away/test/obj/t.key.otv.moved"}},
  };
  for (const SwapCase& c : cases) {
    for (const FileSystemKind& kind : {kFileSystems[0], kFileSystems[3]}) {
      for (const char* step : kStepsAfterTheLook) {
        if (c.renamedFirst && std::string_view(step) == "renaming 1") continue;
        const std::string why = std::string(c.entry) + ", " + kind.name + ", " + step;
        SwapScene scene;
        const auto outside = Everything(scene.root / "outside");
        bool swapped = false;
        SetSaveStepHookForTesting([&](std::string_view now) {
          if (now == step && !swapped) {
            swapped = true;
            scene.SwapForALink(c.entry, c.to);
          }
          return As(kind)(now);
        });
        std::optional<WriteFailed::Reason> refused;
        try {
          scene.Write();
        } catch (const WriteFailed& failure) {
          refused = failure.Why();
        }
        const bool saved = !refused;
        SetSaveStepHookForTesting(nullptr);
        ASSERT_TRUE(swapped) << why;
        EXPECT_EQ(refused.value_or(WriteFailed::Reason::ForeignLink), WriteFailed::Reason::ForeignLink) << why;
        EXPECT_EQ(Everything(scene.root / "outside"), outside) << why;
        const StringPair& places = saved ? c.newPlaces : c.oldPlaces;
        EXPECT_EQ((StringPair{scene.Bytes(places.first), scene.Bytes(places.second)}),
                  saved ? (StringPair{"new key", "new text"}) : kOldPair)
            << why << (saved ? ": saved" : ": refused");
        for (const auto& [name, bytes] : Everything(scene.root / "away")) {
          EXPECT_NE(std::filesystem::path(name).filename().string().front(), '.') << why << ": left " << name;
          EXPECT_NE(bytes, "victim") << why << ": " << name;
        }
      }
    }
  }
}

// The hidden names a save killed once its old files are kept leaves in a
// pair's two folders: a kept file for a target that existed, a mark of none
// for one that did not.
std::vector<std::string> NamesKeptBy(bool targetsExist) {
  Pair pair;
  if (!targetsExist) {
    std::filesystem::remove(pair.folder / "t.key");
    std::filesystem::remove(pair.folder / "obj/t.key.otv");
  }
  RunInChild({}, [&pair] {
    SetSaveStepHookForTesting([](std::string_view now) {
      if (now == "kept") ::kill(::getpid(), SIGKILL);
      return 0;
    });
    pair.Write("new key", "new text");
    return std::string("not killed");
  });
  std::vector<std::string> names;
  for (const char* folder : {".", "obj"}) {
    for (const auto& entry : std::filesystem::directory_iterator(pair.folder / folder)) {
      const std::string name = entry.path().filename().string();
      if (name.front() == '.') names.push_back(std::string(folder) + "/" + name);
    }
  }
  return names;
}

// In a folder others may write, another user may plant files under the
// names a save keeps the old pair by: they are not taken for what an
// interrupted save kept, so that the test still loads and no save puts
// them back over the pair or deletes the key for them.
TEST(PairWriter, KeptNamesPlantedByAnotherUserAreNotTakenForAnInterruptedSave) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of another user are made with chown, which takes root";
  std::vector<std::string> names = NamesKeptBy(true);
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& none : NamesKeptBy(false)) names.push_back(none);
  ASSERT_EQ(names.size(), 4u);
  for (const std::string& planted : names) {
    Pair pair;
    for (const char* folder : {".", "obj"})
      std::filesystem::permissions(pair.folder / folder, std::filesystem::perms(01777));
    pair.folder.Write(planted, "planted");
    ASSERT_EQ(::chown((pair.folder / planted).c_str(), SwapScene::kAnotherUser, SwapScene::kAnotherUser), 0);
    EXPECT_FALSE(HasInterruptedSave(pair.folder / "t.key")) << planted;
    SetSaveStepHookForTesting([](std::string_view now) { return now == "written" ? EIO : 0; });
    EXPECT_THROW(pair.Write("third key", "third text"), WriteFailed) << planted;
    SetSaveStepHookForTesting(nullptr);
    EXPECT_EQ(pair.Read(), kOldPair) << planted;
    pair.Write("third key", "third text");
    EXPECT_EQ(pair.Read(), (StringPair{"third key", "third text"})) << planted;
    pair.ExpectNothingLeft(planted);
  }
}

// Runs a load on a thread and waits at most a second; a load blocked on a
// pipe is freed by opening the pipe's other end, so that the test ends.
std::string LoadWithinASecond(const std::filesystem::path& fifo, const std::function<void()>& load) {
  auto loading = std::async(std::launch::async, [&load] { return ErrorText(load); });
  if (loading.wait_for(std::chrono::seconds(1)) == std::future_status::ready) return loading.get();
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  loading.wait();
  if (writer >= 0) ::close(writer);
  return "blocked";
}

TEST(LoadOnlyRegularFiles, APipeIsRefusedAtOnceAsKeyAndAsText) {
  TempFolder folder;
  std::filesystem::create_directories(folder / "obj");
  ASSERT_EQ(::mkfifo((folder / "k").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((folder / "obj" / "k.otv").c_str(), 0644), 0);
  QuizState state;
  RecordingView view;
  EXPECT_EQ(LoadWithinASecond(folder / "k", [&] { LoadKey(state, folder / "k"); }), "File access denied");
  EXPECT_EQ(LoadWithinASecond(folder / "obj" / "k.otv", [&] { LoadText(state, view, folder.Path(), "k"); }),
            "Cannot open file obj/k.otv");
}

TEST(LoadOnlyRegularFiles, DevicesAndFoldersAreNoKeys) {
  QuizState state;
  for (const char* path : {"/dev/null", "/dev/zero", "/tmp"}) {
    EXPECT_EQ(ErrorText([&] { LoadKey(state, path); }), "File access denied") << path;
  }
  EXPECT_EQ(ErrorText([&] { SaveKey(state, "/dev/full", 1); }), "File access denied");
}

}  // namespace
}  // namespace quiz::files
