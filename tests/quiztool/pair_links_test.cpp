// SPDX-License-Identifier: GPL-3.0-or-later
// Where quiztool writes. Links on the way: the user's own are followed and
// the pair stays a pair beside the real key; a link of another user in a
// folder others may write is refused, with nothing written at all. A folder
// the user may not write is named as such.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/windows1251.h"
#include "tests/quiztool/run_quiztool.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace quiz::testing {
namespace {

namespace fs = std::filesystem;

// The user "nobody", as another user than the one testing.
constexpr uid_t kAnotherUser = 65534;

// Every file under a folder with its bytes, and every link with its target:
// equal before and after means nothing was written.
std::map<std::string, std::string> Everything(const fs::path& folder) {
  std::map<std::string, std::string> seen;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_symlink()) {
      seen[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      seen[name] = TempFolder::ReadFile(entry.path());
    } else {
      seen[name] = "folder";
    }
  }
  return seen;
}

// real/ holds what links lead to: a made test real.key with its text, a
// file "victim" and an empty folder "objdir"; shared/ is where the links
// stand, a folder of the case's kind.
struct Scene {
  Scene() {
    source = root.Write("s.gift", "Первый? {=да ~нет}\n\nВторой? {~да =нет}\n");
    newSource = root.Write("n.gift", "Третий? {~да =нет}\n");
    real = root / "real";
    shared = root / "shared";
    fs::create_directories(real / "objdir");
    fs::create_directories(shared);
    EXPECT_EQ(Quiztool({"make", source.string(), (real / "real.key").string()}).code, 0);
    root.Write("real/victim", "victim");
  }
  TempFolder root;
  fs::path source, newSource, real, shared;
};

struct PlaceCase {
  const char* place;
  // Plants the link in the scene; gives the link and the command's arguments.
  std::function<std::pair<fs::path, std::vector<std::string>>(Scene&)> plant;
  // What a followed link leaves.
  std::function<void(const Scene&, const std::string& why)> followed;
};

const PlaceCase kPlaces[] = {
    {"the key",
     [](Scene& s) {
       fs::create_symlink(s.real / "real.key", s.shared / "t.key");
       return std::pair{s.shared / "t.key",
                        std::vector<std::string>{"make", s.newSource.string(), (s.shared / "t.key").string()}};
     },
     [](const Scene& s, const std::string& why) {
       // The pair beside the real key, checked through the link and without it.
       EXPECT_FALSE(fs::exists(s.shared / "obj")) << why;
       EXPECT_EQ(fs::file_size(s.real / "real.key"), 256u) << why;
       const Outcome linked = Quiztool({"check", (s.shared / "t.key").string()});
       EXPECT_EQ(linked.code, 0) << why << linked.err;
       const Outcome real = Quiztool({"check", (s.real / "real.key").string()});
       EXPECT_EQ(real.code, 0) << why << real.err;
       EXPECT_NE(TempFolder::ReadFile(s.real / "obj/real.key.otv").find("Третий"_cp1251), std::string::npos) << why;
     }},
    {"the text",
     [](Scene& s) {
       EXPECT_EQ(Quiztool({"make", s.source.string(), (s.shared / "t.key").string()}).code, 0);
       fs::remove(s.shared / "obj/t.key.otv");
       fs::create_symlink(s.real / "victim", s.shared / "obj/t.key.otv");
       return std::pair{s.shared / "obj/t.key.otv",
                        std::vector<std::string>{"make", s.newSource.string(), (s.shared / "t.key").string()}};
     },
     [](const Scene& s, const std::string& why) {
       EXPECT_EQ(fs::file_size(s.shared / "t.key"), 256u) << why;
       EXPECT_NE(TempFolder::ReadFile(s.real / "victim").find("Третий"_cp1251), std::string::npos) << why;
     }},
    {"obj/",
     [](Scene& s) {
       fs::create_directory_symlink(s.real / "objdir", s.shared / "obj");
       return std::pair{s.shared / "obj",
                        std::vector<std::string>{"make", s.newSource.string(), (s.shared / "t.key").string()}};
     },
     [](const Scene& s, const std::string& why) {
       EXPECT_EQ(fs::file_size(s.shared / "t.key"), 256u) << why;
       EXPECT_TRUE(fs::is_regular_file(s.real / "objdir/t.key.otv")) << why;
     }},
    {"an exported file",
     [](Scene& s) {
       fs::create_symlink(s.real / "victim", s.shared / "out.gift");
       return std::pair{s.shared / "out.gift", std::vector<std::string>{"export", (s.real / "real.key").string(),
                                                                        (s.shared / "out.gift").string()}};
     },
     [](const Scene& s, const std::string& why) {
       EXPECT_NE(TempFolder::ReadFile(s.real / "victim").find("Первый?"), std::string::npos) << why;
     }},
    {"a results report",
     [](Scene& s) {
       fs::create_symlink(s.real / "victim", s.shared / "runs.html");
       return std::pair{s.shared / "runs.html", std::vector<std::string>{"results", QUIZ_EXAMPLES_DIR "/journal",
                                                                         "--html", (s.shared / "runs.html").string()}};
     },
     [](const Scene& s, const std::string& why) {
       EXPECT_NE(TempFolder::ReadFile(s.real / "victim").find("<html"), std::string::npos) << why;
     }},
};

// The folders a link may stand in where others may plant one: sticky and
// world-writable as /tmp, world-writable, and the other user's own.
struct FolderKind {
  const char* name;
  fs::perms mode;
  bool ofAnotherUser;
};
const FolderKind kFolders[] = {
    {"a sticky folder for all", fs::perms(01777), false},
    {"a folder for all", fs::perms(0777), false},
    {"the other user's folder", fs::perms(0755), true},
};

// Gives the folder the link stands in the case's kind, and the link its owner.
void Arrange(const fs::path& link, const FolderKind& folder, bool linkOfAnother) {
  const fs::path place = link.parent_path();
  fs::permissions(place, folder.mode);
  if (folder.ofAnotherUser) {
    ASSERT_EQ(::chown(place.c_str(), kAnotherUser, kAnotherUser), 0);
  }
  if (linkOfAnother) {
    ASSERT_EQ(::lchown(link.c_str(), kAnotherUser, kAnotherUser), 0);
  }
}

TEST(QuiztoolLinks, TheUsersOwnLinksAreFollowedAndThePairStaysBesideTheRealKey) {
  for (const FolderKind& folder : kFolders) {
    if (folder.ofAnotherUser && ::geteuid() != 0) continue;  // giving a folder away takes root
    for (const PlaceCase& c : kPlaces) {
      const std::string why = std::string(c.place) + " in " + folder.name;
      Scene scene;
      const auto [link, arguments] = c.plant(scene);
      Arrange(link, folder, false);
      const Outcome outcome = Quiztool(arguments);
      EXPECT_EQ(outcome.code, 0) << why << ": " << outcome.err;
      EXPECT_TRUE(fs::is_symlink(link)) << why;
      c.followed(scene, why);
    }
  }
}

TEST(QuiztoolLinks, AnotherUsersLinkIsRefusedAndNothingIsWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user is made with lchown, which takes root";
  for (const FolderKind& folder : kFolders) {
    for (const PlaceCase& c : kPlaces) {
      const std::string why = std::string(c.place) + " in " + folder.name;
      Scene scene;
      const auto [link, arguments] = c.plant(scene);
      Arrange(link, folder, true);
      const auto before = Everything(scene.root.Path());
      const Outcome outcome = Quiztool(arguments);
      EXPECT_EQ(outcome.code, 1) << why;
      EXPECT_NE(outcome.err.find("ссылка принадлежит другому пользователю: «" + link.string() + "»"), std::string::npos)
          << why << ": " << outcome.err;
      EXPECT_EQ(Everything(scene.root.Path()), before) << why;
    }
  }
}

// The same link in a folder nobody else may write is the user's to follow:
// only where someone else could have planted it is it refused.
TEST(QuiztoolLinks, AnotherUsersLinkInAFolderOnlyTheUserWritesIsFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user is made with lchown, which takes root";
  Scene scene;
  const auto [link, arguments] = kPlaces[0].plant(scene);
  fs::permissions(scene.shared, fs::perms(0755));
  ASSERT_EQ(::lchown(link.c_str(), kAnotherUser, kAnotherUser), 0);
  const Outcome outcome = Quiztool(arguments);
  EXPECT_EQ(outcome.code, 0) << outcome.err;
  kPlaces[0].followed(scene, "the key in the user's own folder");
}

// A make into a folder the user may not write blames that folder, for the
// key, the first file it would have made, not the text in obj/; a control
// character in the folder's name is shown, not printed.
TEST(QuiztoolSays, WhichFolderItMayNotWrite) {
  TempFolder root;
  const fs::path source = root.Write("s.gift", "Первый? {=да ~нет}\n");
  const fs::path folder = root / "locked\nfolder";
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms(0555));
  fs::permissions(root.Path(), fs::perms(0755));
  const ChildOutcome outcome = RunInChild({.asOrdinaryUser = true}, [&] {
    const Outcome made = Quiztool({"make", source.string(), (folder / "t.key").string()});
    return std::to_string(made.code) + made.err;
  });
  EXPECT_EQ(outcome.said.front(), '1') << outcome.said;
  const std::string shown = (root / "locked\\x0Afolder").string();
  EXPECT_NE(outcome.said.find("t.key: нет прав на запись в папку «" + shown + "»"), std::string::npos) << outcome.said;
  EXPECT_EQ(outcome.said.find("obj"), std::string::npos) << outcome.said;
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace quiz::testing
