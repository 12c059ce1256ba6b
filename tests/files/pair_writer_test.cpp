// SPDX-License-Identifier: GPL-3.0-or-later
// The pair writer: a failure or a kill at any step leaves the old pair or
// the new one, on every kind of file system a save may meet; one writer at
// a time; read-only targets, the command's own inputs and long names.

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
#include "tests/files/pair.h"
#include "tests/support/child_process.h"
#include "tests/support/quiz_fixtures.h"
#include "tests/support/recording_view.h"
#include "tests/support/temp_folder.h"
namespace quiz::files {
namespace {

using testing::As;
using testing::FileSystemKind;
using testing::kFileSystems;
using testing::kOldPair;
using testing::kSaveSteps;
using testing::Pair;
using testing::RunInChild;
using testing::StringPair;
using testing::TempFolder;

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
    const testing::ChildOutcome outcome = pair.WriteKilledAt(step);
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

// A file bound to fewer rights than the process's mask would give gets no
// more from its first byte on, new or replacing one others could read, on
// every kind of file system; its kept copy of the old file neither.
TEST(PairWriter, AFileIsNeverMoreOpenThanItsBound) {
  const mode_t mask = ::umask(0);
  for (const FileSystemKind& kind : kFileSystems) {
    TempFolder folder;
    folder.Write("old", "old");
    std::filesystem::permissions(folder / "old", std::filesystem::perms(0666));
    const FileToWrite files[] = {{folder / "new", "new", {}, false, 0640}, {folder / "old", "now", {}, false, 0640}};
    struct stat old {};
    ASSERT_EQ(::stat((folder / "old").c_str(), &old), 0);
    std::map<std::string, unsigned> seen;
    SetSaveStepHookForTesting(As(kind, [&folder, &seen, &old](std::string_view now) {
      // Whatever new stands in the folder mid-save: named temporaries,
      // copies (the old file linked under another name is the old file).
      for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_ino != old.st_ino) {
          seen[entry.path().filename().string() + " at " + std::string(now)] = status.st_mode & 07777;
        }
      }
      return 0;
    }));
    WriteFilesWhole(files);
    SetSaveStepHookForTesting(nullptr);
    for (const char* name : {"new", "old"}) {
      EXPECT_EQ(std::filesystem::status(folder / name).permissions(), std::filesystem::perms(0640))
          << kind.name << ", " << name;
    }
    EXPECT_EQ(folder.Read("old"), "now") << kind.name;
    EXPECT_FALSE(seen.empty()) << kind.name;
    for (const auto& [what, mode] : seen) EXPECT_EQ(mode & 0137, 0u) << kind.name << ", " << what;
  }
  ::umask(mask);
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
    const testing::ChildOutcome outcome = pair.WriteKilledAt(step);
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

}  // namespace
}  // namespace quiz::files
