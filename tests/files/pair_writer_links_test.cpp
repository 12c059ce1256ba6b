// SPDX-License-Identifier: GPL-3.0-or-later
// The pair writer where another user may write: links and kept names
// planted on the way or swapped in while the save goes on are never
// written through nor taken for the save's own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/whole_file_writer.h"
#include "tests/files/pair.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace quiz::files {
namespace {

using testing::As;
using testing::FileSystemKind;
using testing::kFileSystems;
using testing::kOldPair;
using testing::Pair;
using testing::RunInChild;
using testing::StringPair;
using testing::TempFolder;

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

}  // namespace
}  // namespace quiz::files
