// SPDX-License-Identifier: GPL-3.0-or-later
// What a student who wants to spoil the journal may plant: an entry in a
// writer's place, a link or a folder of their own on the journal folder's
// way, a store prepared where another user's records would wait. None of it
// blocks, redirects or forges a delivery. And a computer writes one file a
// folder, as long as its writer can be had, and none left empty.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "journal/identity.h"
#include "journal/journal_file.h"
#include "journal/pending_store.h"
#include "journal/run_record.h"
#include "tests/journal/writer_fixtures.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using testing::ExpectEachOnce;
using testing::LinesIn;
using testing::PlaceIn;
using testing::Record;
using testing::Waiting;

// The journal files in a folder: the writers' files, not what was planted.
std::vector<fs::path> JournalFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".jsonl" && entry.is_regular_file() && !entry.is_symlink()) {
      files.push_back(entry.path());
    }
  }
  return files;
}

// A record a delivery took and did not let go of (a kill, the server
// gone): the writer's next delivery must finish it.
void LeaveCutShort(const JournalPlace& place, const fs::path& writerFile, const std::string& student) {
  const PendingStore store(place.localFolder, place.folder);
  const PendingStore::Kept kept = store.Keep(ToJsonLine(Record(student)) + "\n");
  ASSERT_FALSE(kept.name.empty()) << kept.reason;
  const fs::path taken = store.Delivering() / writerFile.stem();
  fs::create_directories(taken);
  fs::rename(store.New() / kept.name, taken / kept.name);
}

// Where a cut-short delivery left its writer to finish, the writer's file
// was replaced: the entry is left as it is, the record goes on through a
// new writer, and nothing is written through the entry.
TEST(PlantedEntries, AnEntryInAWritersPlaceIsLeftAloneAndANewWriterGoesOn) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& place, const fs::path& victim)> plant;
    std::function<bool(const fs::path& place)> stillThere;
  };
  const auto isLink = [](const fs::path& place) { return fs::is_symlink(place); };
  const Case cases[] = {
      {"a link to another file",
       [](const fs::path& place, const fs::path& victim) { fs::create_symlink(victim, place); }, isLink},
      {"a link to no file yet",
       [](const fs::path& place, const fs::path& victim) { fs::create_symlink(victim.string() + ".new", place); },
       isLink},
      {"a hard link to another file",
       [](const fs::path& place, const fs::path& victim) { fs::create_hard_link(victim, place); },
       [](const fs::path& place) { return fs::hard_link_count(place) == 2; }},
      {"a pipe", [](const fs::path& place, const fs::path&) { ASSERT_EQ(::mkfifo(place.c_str(), 0666), 0); },
       [](const fs::path& place) { return fs::is_fifo(fs::symlink_status(place)); }},
      {"a folder", [](const fs::path& place, const fs::path&) { fs::create_directory(place); },
       [](const fs::path& place) { return fs::is_directory(fs::symlink_status(place)) && fs::is_empty(place); }},
      {"an empty file of its own", [](const fs::path& place, const fs::path&) { std::ofstream(place).flush(); },
       [](const fs::path& place) { return fs::is_regular_file(place) && fs::file_size(place) == 0; }},
  };
  for (const Case& c : cases) {
    testing::TempFolder folder;
    const fs::path victim = folder.Write("victim.txt", "root's own\n");
    fs::create_directories(folder / "shared");
    const JournalPlace place = PlaceIn(folder);
    ASSERT_TRUE(AppendRecord(place, Record("first")).toJournal) << c.name;
    const fs::path own = JournalFiles(folder / "shared").at(0);
    LeaveCutShort(place, own, "cut short");
    fs::rename(own, folder / "shared/first.moved");
    c.plant(own, victim);

    const Appended appended = AppendRecord(place, Record("held"));
    EXPECT_TRUE(appended.toJournal) << c.name << ": " << appended.reason;
    EXPECT_TRUE(c.stillThere(own)) << c.name << ": the planted entry is left as it was";
    EXPECT_EQ(folder.Read("victim.txt"), "root's own\n") << c.name;
    EXPECT_FALSE(fs::exists(victim.string() + ".new")) << c.name;
    EXPECT_EQ(Waiting(place), 0u) << c.name;
    fs::remove(own);
    ExpectEachOnce(folder / "shared", {"cut short", "held"}, c.name);
    // The new writer is the computer's writer from now on.
    ASSERT_TRUE(AppendRecord(place, Record("next")).toJournal) << c.name;
    ExpectEachOnce(folder / "shared", {"cut short", "held", "next"}, c.name);
    EXPECT_EQ(JournalFiles(folder / "shared").size(), 1u) << c.name;
  }
}

// A user made for a test and removed after it.
class TestUser {
 public:
  // The user, or nothing with the reason the test is skipped for.
  static std::optional<TestUser> Make(const std::string& role, std::string& why) {
    if (::geteuid() != 0) {
      why = "needs root to make the users whose entries are planted";
      return std::nullopt;
    }
    if (::access("/usr/sbin/useradd", X_OK) != 0) {
      why = "needs useradd (Debian's package passwd) to make the users whose entries are planted";
      return std::nullopt;
    }
    const std::string name = "quiz" + role + std::to_string(::getpid());
    const std::string make = "/usr/sbin/useradd -M -N -g nogroup -d /nonexistent -s /usr/sbin/nologin " + name;
    const passwd* entry = std::system(make.c_str()) == 0 ? ::getpwnam(name.c_str()) : nullptr;
    if (entry == nullptr) {
      why = "useradd could not make the user " + name;
      return std::nullopt;
    }
    return TestUser(name, entry->pw_uid, entry->pw_gid);
  }
  TestUser(TestUser&& other) noexcept : name_(std::exchange(other.name_, {})), uid_(other.uid_), gid_(other.gid_) {}
  TestUser(const TestUser&) = delete;
  TestUser& operator=(const TestUser&) = delete;
  TestUser& operator=(TestUser&&) = delete;
  ~TestUser() {
    if (!name_.empty()) static_cast<void>(std::system(("/usr/sbin/userdel " + name_ + " 2>/dev/null").c_str()));
  }

  uid_t Uid() const { return uid_; }
  // Runs `body` in a child process as this user, with its result.
  std::string Run(const std::function<std::string()>& body) const {
    return testing::RunInChild({},
                               [this, &body] {
                                 if (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0)
                                   return std::string("no setuid");
                                 return body();
                               })
        .said;
  }

 private:
  TestUser(std::string name, uid_t uid, gid_t gid) : name_(std::move(name)), uid_(uid), gid_(gid) {}
  std::string name_;
  uid_t uid_;
  gid_t gid_;
};

std::string Outcome(const Appended& appended) {
  return std::string(appended.toJournal ? "journal" : appended.kept ? "kept" : "lost") + ": " + appended.reason;
}

// A class's share as a school serves it: a room folder every student may
// write, the class's journal folder in it, and each student's own folder on
// the computer.
struct ClassShare {
  testing::TempFolder folder;
  fs::path room = folder / "room", journal = room / "class";
  ClassShare(const TestUser& victim, const TestUser& planter) {
    fs::permissions(folder.Path(), fs::perms(0755));
    fs::create_directories(journal);
    fs::permissions(room, fs::perms(0777));
    fs::permissions(journal, fs::perms(0777));
    for (const auto& [user, name] : {std::pair{&victim, "victim"}, std::pair{&planter, "planter"}}) {
      fs::create_directories(folder / name);
      EXPECT_EQ(::chown((folder / name).c_str(), user->Uid(), 65534), 0);
    }
  }
  JournalPlace Place(const char* user) const { return {journal, folder / user, "pc01", "student", false}; }
};

// The same plants by a student of their own, against a classmate's
// deliveries: each left alone or refused with the reason, nothing written
// where the planter wants it, no forged record delivered.
TEST(PlantedEntries, AClassmatesPlantsNeitherBlockNorRedirectNorForge) {
  std::string why;
  std::optional<TestUser> victim = TestUser::Make("v", why), planter = TestUser::Make("p", why);
  if (!victim || !planter) GTEST_SKIP() << why;

  {  // a file of the planter's, mode 0600, where the victim's cut-short delivery left its writer
    ClassShare share(*victim, *planter);
    const JournalPlace place = share.Place("victim");
    EXPECT_EQ(victim->Run([&] { return Outcome(AppendRecord(place, Record("first"))); }), "journal: ");
    const fs::path own = JournalFiles(share.journal).at(0);
    EXPECT_EQ(victim->Run([&] {
      LeaveCutShort(place, own, "cut short");
      return std::string("left");
    }),
              "left");
    EXPECT_EQ(planter->Run([&] {
      fs::rename(own, share.journal / "moved");
      std::ofstream(own) << "planter's\n";
      fs::permissions(own, fs::perms(0600));
      return std::string("planted");
    }),
              "planted");
    EXPECT_EQ(victim->Run([&] { return Outcome(AppendRecord(place, Record("held"))); }), "journal: ");
    EXPECT_EQ(fs::status(own).permissions(), fs::perms(0600));
    EXPECT_EQ(share.folder.Read(own), "planter's\n") << "the planted file is left alone";
    fs::remove(own);
    ExpectEachOnce(share.journal, {"cut short", "held"}, "a file of another user");
  }
  const std::function<void(const ClassShare&)> plants[] = {
      // a link on the journal folder's own path, to a folder of the planter's
      [](const ClassShare& share) {
        fs::create_directories(share.folder / "planter/evil");
        fs::permissions(share.folder / "planter/evil", fs::perms(0777));
        fs::rename(share.journal, share.room / "class.moved");
        fs::create_directory_symlink(share.folder / "planter/evil", share.journal);
      },
      // a folder of the planter's in the journal folder's place
      [](const ClassShare& share) {
        fs::rename(share.journal, share.room / "class.moved");
        fs::create_directory(share.journal);
        fs::permissions(share.journal, fs::perms(0777));
      },
  };
  const char* said[] = {"ссылка принадлежит другому пользователю", "принадлежит другому пользователю"};
  for (std::size_t i = 0; i < std::size(plants); ++i) {
    ClassShare share(*victim, *planter);
    EXPECT_EQ(planter->Run([&] {
      plants[i](share);
      return std::string("planted");
    }),
              "planted");
    const std::string outcome =
        victim->Run([&] { return Outcome(AppendRecord(share.Place("victim"), Record("held"))); });
    EXPECT_EQ(outcome.rfind("kept: ", 0), 0u) << outcome;
    EXPECT_NE(outcome.find(said[i]), std::string::npos) << outcome;
    const fs::path reached = fs::is_symlink(share.journal) ? share.folder / "planter/evil" : share.journal;
    EXPECT_TRUE(fs::is_empty(reached)) << "nothing delivered where the planter wants it: " << outcome;
  }
}

// With no home the programs keep no record and say so, rather than keep it
// in a folder such as /tmp that another user can prepare; a home in such a
// folder, its store prepared by another user with a forged record, is
// refused too, and the forged record never delivered.
TEST(PlantedEntries, APendingStoreAnotherUserCouldPrepareIsNeverUsed) {
  std::string why;
  std::optional<TestUser> victim = TestUser::Make("v", why), planter = TestUser::Make("p", why);
  if (!victim || !planter) GTEST_SKIP() << why;
  ClassShare share(*victim, *planter);
  const fs::path sticky = share.folder / "tmp";
  fs::create_directories(sticky);
  fs::permissions(sticky, fs::perms(01777));
  const auto inHome = [&](const char* home) {
    return [&share, home] {
      ::unsetenv("XDG_DATA_HOME");
      if (home == nullptr) {
        ::unsetenv("HOME");
      } else {
        ::setenv("HOME", home, 1);
      }
      ::setenv("TMPDIR", (share.folder / "tmp").c_str(), 1);
      JournalPlace place = share.Place("victim");
      place.localFolder = LocalJournalFolder();
      return Outcome(AppendRecord(place, Record("victim's")));
    };
  };
  EXPECT_EQ(planter->Run([&] {
    ::setenv("HOME", sticky.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    RunRecord forged = Record("forged");
    const PendingStore store(LocalJournalFolder(), share.journal);
    const PendingStore::Kept kept = store.Keep(ToJsonLine(forged) + "\n");
    fs::permissions(sticky / ".local", fs::perms(0777), fs::perm_options::replace);
    return kept.name.empty() ? kept.reason : std::string("prepared");
  }),
            "prepared");
  const std::string homeless = victim->Run(inHome(nullptr));
  EXPECT_EQ(homeless.rfind("lost: ", 0), 0u) << homeless;
  EXPECT_NE(homeless.find("не задана домашняя папка"), std::string::npos) << homeless;
  const std::string prepared = victim->Run(inHome(sticky.c_str()));
  EXPECT_EQ(prepared.rfind("lost: ", 0), 0u) << prepared;
  EXPECT_NE(prepared.find("принадлежит другому пользователю"), std::string::npos) << prepared;
  EXPECT_TRUE(fs::is_empty(share.journal)) << "no record delivered, the forged one least of all";
}

// Program runs one after another on one computer (each a process with a
// writer id of its own) write one file; a clone with the same host name and
// login but a disk of its own writes another; a delivery with nothing to
// write makes no file.
TEST(OneFilePerComputer, RunsOfOneComputerShareItsWriterAndClonesNever) {
  testing::TempFolder folder;
  fs::create_directories(folder / "shared");
  const JournalPlace computer = PlaceIn(folder);
  JournalPlace clone = computer;
  clone.localFolder = folder / "clone-local";
  std::vector<std::string> students;
  for (int run = 0; run < 20; ++run) {
    const JournalPlace& where = run % 4 == 3 ? clone : computer;
    const std::string student = "run " + std::to_string(run);
    students.push_back(student);
    const testing::ChildOutcome outcome = testing::RunInChild({}, [&where, &student] {
      const Appended appended = AppendRecord(where, Record(student));
      return appended.toJournal ? std::string("written") : appended.reason;
    });
    ASSERT_EQ(outcome.said, "written") << student;
  }
  ExpectEachOnce(folder / "shared", students, "twenty runs");
  EXPECT_EQ(LinesIn(folder / "shared").files, 2u) << "one file for the computer, one for its clone";

  const Appended nothing = Deliver(computer, NewWriterId(), {}, std::nullopt);
  EXPECT_TRUE(nothing.toJournal) << nothing.reason;
  EXPECT_EQ(LinesIn(folder / "shared").files, 2u);
  for (const fs::path& file : JournalFiles(folder / "shared")) EXPECT_GT(fs::file_size(file), 0u) << file;
  const JournalPlace emptyFolder{folder / "empty", folder / "local", "pc01", "student", false};
  fs::create_directories(emptyFolder.folder);
  EXPECT_TRUE(Deliver(emptyFolder, NewWriterId(), {}, std::nullopt).toJournal);
  EXPECT_TRUE(fs::is_empty(emptyFolder.folder)) << "no empty journal file";
}

// What a kill leaves in tmp/ of the store: a whole record is delivered by
// the next start, a torn one removed and counted, and tmp/ is left empty.
TEST(PendingStoreTmp, AWholeRecordLeftInTmpIsDeliveredAndATornOneCounted) {
  testing::TempFolder folder;
  fs::create_directories(folder / "shared");
  const JournalPlace place = PlaceIn(folder);
  const PendingStore store(place.localFolder, place.folder);
  ASSERT_FALSE(store.Make());
  const std::string whole = ToJsonLine(Record("left whole")) + "\n";
  folder.Write(store.Root() / "tmp/00000000000000000001.left-whole", whole);
  folder.Write(store.Root() / "tmp/00000000000000000002.torn", whole.substr(0, whole.size() / 2));
  folder.Write(store.Root() / "tmp/00000000000000000003.folder", "/somewhere\n");
  ASSERT_TRUE(AppendRecord(place, Record("next")).toJournal);
  ExpectEachOnce(folder / "shared", {"left whole", "next"}, "after the kill");
  EXPECT_TRUE(fs::is_empty(store.Root() / "tmp"));
  EXPECT_EQ(folder.Read(store.Root() / "torn"), "1\n");
}

}  // namespace
}  // namespace quiz::journal
