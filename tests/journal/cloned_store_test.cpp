// SPDX-License-Identifier: GPL-3.0-or-later
// Computers cloned from one disk image: one host name, one login, and the
// pending store the image held, writers and all. What tells them apart is
// what they do not share (their network cards, else their boot), so a
// clone writes a file of its own from its first record and never the file
// of the computer the image was taken from.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "journal/identity.h"
#include "journal/journal_file.h"
#include "journal/run_record.h"
#include "tests/journal/writer_fixtures.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using testing::LinesIn;
using testing::PlaceIn;
using testing::Record;

// A network interface as /sys/class/net shows it.
struct Interface {
  const char* name;
  const char* address;
  const char* assigned;  // addr_assign_type, nullptr for none
  bool device;           // a "device" link: hardware, not software
};

void AddInterface(const testing::TempFolder& folder, const fs::path& root, const Interface& interface) {
  const fs::path at = root / "sys/class/net" / interface.name;
  folder.Write(at / "address", std::string(interface.address) + "\n");
  if (interface.assigned != nullptr) folder.Write(at / "addr_assign_type", std::string(interface.assigned) + "\n");
  if (interface.device) {
    fs::create_directories(root / "sys/devices" / interface.name);
    fs::create_directory_symlink(root / "sys/devices" / interface.name, at / "device");
  }
}

void SetBoot(const testing::TempFolder& folder, const fs::path& root, const std::string& id) {
  folder.Write(root / "proc/sys/kernel/random/boot_id", id + "\n");
}

TEST(ComputerMarks, ThePermanentAddressesOfItsCardsElseItsBoot) {
  struct Case {
    const char* name;
    std::vector<Interface> interfaces;
    const char* boot;
    std::vector<std::string> marks;
  };
  const Interface loopback{"lo", "00:00:00:00:00:00", "0", false};
  const Interface bridge{"br0", "02:42:ac:11:00:01", "3", false};
  const Interface veth{"veth1a2b", "9a:1b:2c:3d:4e:5f", "1", false};
  const Case cases[] = {
      {"one card beside software interfaces",
       {loopback, bridge, veth, {"eth0", "00:1a:2b:3c:4d:5e", "0", true}},
       "b1",
       {"net 00:1a:2b:3c:4d:5e"}},
      {"two cards, sorted",
       {{"eth1", "f0:00:00:00:00:02", "0", true}, {"eth0", "a0:00:00:00:00:01", nullptr, true}},
       "b1",
       {"net a0:00:00:00:00:01", "net f0:00:00:00:00:02"}},
      {"a Wi-Fi address made up at each start is left out",
       {{"wlan0", "3e:11:22:33:44:55", "1", true}, {"eth0", "00:1a:2b:3c:4d:5e", "0", true}},
       "b1",
       {"net 00:1a:2b:3c:4d:5e"}},
      {"no card: the boot", {loopback, bridge, veth}, "b2", {"boot b2"}},
      {"a card of zeros is none", {{"eth0", "00:00:00:00:00:00", "0", true}}, "b3", {"boot b3"}},
      {"neither", {loopback}, nullptr, {}},
  };
  for (const Case& c : cases) {
    testing::TempFolder folder;
    const fs::path root = folder / "root";
    fs::create_directories(root / "sys/class/net");
    for (const Interface& interface : c.interfaces) AddInterface(folder, root, interface);
    if (c.boot != nullptr) SetBoot(folder, root, c.boot);
    EXPECT_EQ(ComputerMarksUnder(root), c.marks) << c.name;
  }
}

// A program run of one computer, whose marks are read below `root`.
void RunOn(const fs::path& root, const JournalPlace& place, const std::string& student) {
  const testing::ChildOutcome outcome = testing::RunInChild({}, [&] {
    ::setenv("TRAINING_EXAM_TEST_ROOT", root.c_str(), 1);
    const Appended appended = AppendRecord(place, Record(student));
    return appended.toJournal ? std::string("written") : appended.reason;
  });
  ASSERT_EQ(outcome.said, "written") << student;
}

// Which computers' records each journal file of a folder holds, by the
// first word of the students' names.
std::map<std::string, std::set<std::string>> ComputersOfEachFile(const fs::path& folder) {
  std::map<std::string, std::set<std::string>> computers;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string bytes = testing::TempFolder::ReadFile(entry.path());
    for (std::size_t start = 0, end = 0; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string why;
      const std::optional<RunRecord> record = FromJsonLine(bytes.substr(start, end - start), why);
      if (!record) {
        ADD_FAILURE() << entry.path() << ": " << why;
        continue;
      }
      const std::string student = record->student.value_or("");
      computers[entry.path().filename().string()].insert(student.substr(0, student.find(' ')));
    }
  }
  return computers;
}

// The notes of a store's writers that are no writer's any more (no lock).
std::vector<std::string> StrayNotes(const JournalPlace& place) {
  const PendingStore store(place.localFolder, place.folder);
  std::vector<std::string> stray;
  for (const std::string& name : store.Names(store.Delivering())) {
    const fs::path note = store.Delivering() / name;
    if ((note.extension() == ".computer" || note.extension() == ".left") &&
        !fs::exists(fs::path(note).replace_extension(".lock"))) {
      stray.push_back(name);
    }
  }
  return stray;
}

// The image is taken while its computer had a delivery cut short, then
// copied onto a clone; both go on writing, turn about. The clone's first
// record makes a file of its own, and no file ever holds records of both
// (the image's cut-short record may be in both: an exact copy, counted once).
struct CloneCase {
  const char* name;
  std::function<void(const testing::TempFolder&, const fs::path& root, int computer)> make;
  // What happens to the first computer later, and how many files there
  // are then: a card added is the same computer, a restart may not be.
  std::function<void(const testing::TempFolder&, const fs::path& root)> later;
  std::size_t filesLater;
};

TEST(ClonedStore, AStoreCopiedWithAnImageIsNeverWrittenAsByTheClone) {
  const CloneCase cases[] = {
      {"network cards",
       [](const testing::TempFolder& folder, const fs::path& root, int computer) {
         const std::string address = "00:1a:2b:3c:4d:0" + std::to_string(computer);
         AddInterface(folder, root, {"eth0", address.c_str(), "0", true});
         SetBoot(folder, root, "one boot for both");
       },
       [](const testing::TempFolder& folder, const fs::path& root) {
         AddInterface(folder, root, {"eth1", "00:1a:2b:3c:4d:ff", "0", true});
       },
       2},
      {"no card: the boot",
       [](const testing::TempFolder& folder, const fs::path& root, int computer) {
         AddInterface(folder, root, {"lo", "00:00:00:00:00:00", "0", false});
         SetBoot(folder, root, "boot of computer " + std::to_string(computer));
       },
       [](const testing::TempFolder& folder, const fs::path& root) { SetBoot(folder, root, "after a restart"); }, 3},
  };
  for (const CloneCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempFolder folder;
    fs::create_directories(folder / "shared");
    const fs::path first = folder / "first", clone = folder / "clone";
    c.make(folder, first, 1);
    c.make(folder, clone, 2);
    const JournalPlace original = PlaceIn(folder);
    JournalPlace copy = original;
    copy.localFolder = folder / "clone-local";

    RunOn(first, original, "first 0");
    RunOn(first, original, "first 1");
    ASSERT_EQ(LinesIn(folder / "shared").files, 1u);
    const fs::path ownFile = fs::directory_iterator(folder / "shared")->path();
    const PendingStore store(original.localFolder, original.folder);
    const PendingStore::Kept kept = store.Keep(ToJsonLine(Record("image cut short")) + "\n");
    ASSERT_FALSE(kept.name.empty()) << kept.reason;
    fs::create_directories(store.Delivering() / ownFile.stem());
    fs::rename(store.New() / kept.name, store.Delivering() / ownFile.stem() / kept.name);
    fs::copy(original.localFolder, copy.localFolder, fs::copy_options::recursive);
    const std::string ownBytes = testing::TempFolder::ReadFile(ownFile);

    RunOn(clone, copy, "clone 0");
    EXPECT_TRUE(testing::TempFolder::ReadFile(ownFile) == ownBytes)
        << "the clone's first record went to the image's file";
    for (int run = 1; run < 7; ++run)
      RunOn(run % 2 == 0 ? clone : first, run % 2 == 0 ? copy : original,
            (run % 2 == 0 ? "clone " : "first ") + std::to_string(run));
    std::map<std::string, std::set<std::string>> computers = ComputersOfEachFile(folder / "shared");
    EXPECT_EQ(computers.size(), 2u) << "one file for each computer";
    for (auto& [file, of] : computers) {
      of.erase("image");
      EXPECT_EQ(of.size(), 1u) << file << " holds the records of both computers";
    }

    c.later(folder, first);
    RunOn(first, original, "first later");
    EXPECT_EQ(LinesIn(folder / "shared").files, c.filesLater);
    EXPECT_EQ(LinesIn(folder / "shared").students["first later"], 1);
    for (const JournalPlace& place : {original, copy}) {
      EXPECT_EQ(StrayNotes(place), std::vector<std::string>()) << place.localFolder;
    }
  }
}

}  // namespace
}  // namespace quiz::journal
