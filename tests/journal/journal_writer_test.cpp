// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the results journal: every record kept on this computer first and
// delivered once, by one writer per journal file, whatever breaks meanwhile:
// a folder that cannot be written, many programs at once, a kill at any
// step, a link in the file's place, a delivery that hangs while the window
// closes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/regular_file.h"
#include "journal/background_journal.h"
#include "journal/identity.h"
#include "journal/journal_file.h"
#include "journal/pending_store.h"
#include "journal/run_record.h"
#include "journal/writer_file.h"
#include "tests/journal/writer_fixtures.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using testing::ExpectEachOnce;
using testing::Lines;
using testing::LinesIn;
using testing::PlaceIn;
using testing::Record;
using testing::TempFolder;
using testing::Waiting;

TEST(JournalFile, EachProgramWritesAFileOfItsOwnNamedForItsHostAndUser) {
  TempFolder folder;
  fs::create_directories(folder / "shared");
  ASSERT_TRUE(AppendRecord(PlaceIn(folder), Record("a")).toJournal);
  ASSERT_TRUE(AppendRecord(PlaceIn(folder), Record("b")).toJournal);
  const std::string name = JournalFileName("pc01", "student", ProcessWriterId());
  EXPECT_TRUE(fs::is_regular_file(folder / "shared" / name)) << name;
  ExpectEachOnce(folder / "shared", {"a", "b"}, "two runs");
  EXPECT_EQ(LinesIn(folder / "shared").files, 1u);
  EXPECT_EQ(Waiting(PlaceIn(folder)), 0u);

  EXPECT_EQ(JournalFileName("pc/01", "a\nb", "0123"), "pc_01-a_b-0123.jsonl");
  EXPECT_EQ(JournalFilePrefix(".pc", "u"), "_pc-u-");
  EXPECT_EQ(ProcessWriterId().size(), 16u);
  EXPECT_NE(NewWriterId(), NewWriterId());
  // A child of fork() is another writer.
  const testing::ChildOutcome child = testing::RunInChild({}, [] { return ProcessWriterId(); });
  EXPECT_NE(child.said, ProcessWriterId());
}

// Gives a folder and all in it to a user.
void OwnAll(const fs::path& folder, uid_t user, gid_t group) {
  ASSERT_EQ(::lchown(folder.c_str(), user, group), 0) << folder;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    ASSERT_EQ(::lchown(entry.path().c_str(), user, group), 0) << entry.path();
  }
}

// The shared folder missing, read-only, or a write cut short: the record
// waits on this computer, and the next delivery brings it, once, with no
// torn line left behind.
TEST(JournalFile, NothingIsLostOrTornWhenTheFolderCannotBeWritten) {
  struct Case {
    const char* name;
    testing::ChildLimits limits;
    std::function<void(const TempFolder&)> breakIt, mendIt;
  };
  // The writer's own earlier record, a line of kFiller bytes.
  const RunRecord earlier = Record(std::string(99'000, 'x'));
  const std::size_t kFiller = ToJsonLine(earlier).size() + 1;
  const Case cases[] = {
      {"missing",
       {},
       [](const TempFolder&) {},
       [](const TempFolder& folder) { fs::create_directories(folder / "shared"); }},
      {"read-only",
       {.asOrdinaryUser = true},
       [](const TempFolder& folder) {
         fs::create_directories(folder / "shared");
         fs::permissions(folder / "shared", fs::perms(0555));
       },
       [](const TempFolder& folder) { fs::permissions(folder / "shared", fs::perms(0777)); }},
      // The write stops at the file-size limit after a few bytes: a torn
      // line in that writer's file, which the next delivery cuts back.
      {"cut short",
       {.fileSizeLimit = kFiller + 10},
       [](const TempFolder& folder) { fs::create_directories(folder / "shared"); },
       [kFiller](const TempFolder& folder) {
         for (const fs::directory_entry& file : fs::directory_iterator(folder / "shared")) {
           EXPECT_EQ(fs::file_size(file.path()), kFiller + 10) << "the write was cut short";
         }
       }},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    fs::create_directories(folder / "local");
    // This computer's own folder is its user's: no one else may write there.
    if (c.limits.asOrdinaryUser) OwnAll(folder / "local", 65534, 65534);
    c.breakIt(folder);
    const bool cutShort = c.limits.fileSizeLimit != 0;
    const testing::ChildOutcome outcome = testing::RunInChild(c.limits, [&folder, &earlier, cutShort] {
      if (cutShort && !AppendRecord(PlaceIn(folder), earlier).toJournal) return std::string("earlier not written");
      const Appended appended = AppendRecord(PlaceIn(folder), Record("kept"));
      return std::string(appended.toJournal ? "journal" : appended.kept ? "kept" : "lost") + ":" + appended.reason;
    });
    EXPECT_EQ(outcome.said.rfind("kept:", 0), 0u) << c.name << ": " << outcome.said;
    EXPECT_GT(outcome.said.size(), 5u) << c.name << ": the reason is given";
    if (c.limits.asOrdinaryUser) OwnAll(folder / "local", 0, 0);  // the rest runs as root
    EXPECT_EQ(Waiting(PlaceIn(folder)), 1u) << c.name;
    c.mendIt(folder);
    ASSERT_TRUE(AppendRecord(PlaceIn(folder), Record("next")).toJournal) << c.name;
    std::vector<std::string> students = {"kept", "next"};
    if (cutShort) students.insert(students.begin(), *earlier.student);
    ExpectEachOnce(folder / "shared", students, c.name);
    EXPECT_EQ(Waiting(PlaceIn(folder)), 0u) << c.name;
    ASSERT_TRUE(AppendRecord(PlaceIn(folder), Record("third")).toJournal) << c.name;
    students.push_back("third");
    ExpectEachOnce(folder / "shared", students, c.name);
    EXPECT_EQ(LinesIn(folder / "shared").files, 1u) << c.name << ": the torn line cut back in the writer's one file";
  }
}

pid_t Spawn(const std::function<void()>& work) {
  const pid_t child = ::fork();
  if (child == 0) {
    work();
    ::_exit(0);
  }
  return child;
}

// Thirty-two programs of one user on one computer at once, half of them
// writing to a folder that is not there: what they keep is never lost or
// doubled while the others deliver, and all of it arrives once the folder
// is back.
TEST(PendingStore, ThirtyTwoWritersOfOneUserAtOnceHalfToAFolderNotThere) {
  TempFolder folder;
  fs::create_directories(folder / "shared");
  constexpr int kWriters = 32, kRecords = 60;
  std::vector<pid_t> writers;
  std::vector<std::string> delivered, held;
  for (int writer = 0; writer < kWriters; ++writer) {
    const bool toMissing = writer % 2 == 1;
    for (int i = 0; i < kRecords; ++i) {
      (toMissing ? held : delivered).push_back("w" + std::to_string(writer) + "-" + std::to_string(i));
    }
    writers.push_back(Spawn([&folder, writer, toMissing] {
      for (int i = 0; i < kRecords; ++i) {
        // What arrives, and what waits, is counted below.
        static_cast<void>(AppendRecord(PlaceIn(folder, "pc01", toMissing ? "missing" : "shared"),
                                       Record("w" + std::to_string(writer) + "-" + std::to_string(i))));
      }
    }));
  }
  for (const pid_t writer : writers) ::waitpid(writer, nullptr, 0);
  ExpectEachOnce(folder / "shared", delivered, "the folder that is there");
  EXPECT_EQ(Waiting(PlaceIn(folder)), 0u);
  EXPECT_EQ(Waiting(PlaceIn(folder, "pc01", "missing")), held.size());

  fs::create_directories(folder / "missing");
  ASSERT_TRUE(AppendRecord(PlaceIn(folder, "pc01", "missing"), Record("last")).toJournal);
  held.push_back("last");
  ExpectEachOnce(folder / "missing", held, "the folder come back");
  EXPECT_EQ(Waiting(PlaceIn(folder, "pc01", "missing")), 0u);
}

// A record held for the share never lands in another folder: a run with
// this computer's own journal meanwhile leaves it waiting for the share.
TEST(PendingStore, ARecordHeldForOneFolderNeverGoesToAnother) {
  TempFolder folder;
  const JournalPlace share = PlaceIn(folder);
  const JournalPlace own{folder / "local", folder / "local", "pc01", "student", true};
  EXPECT_TRUE(AppendRecord(share, Record("for the share")).kept);
  ASSERT_TRUE(AppendRecord(own, Record("own")).toJournal);
  ExpectEachOnce(folder / "local", {"own"}, "this computer's journal");
  EXPECT_EQ(Waiting(share), 1u);
  EXPECT_EQ(Waiting(own), 0u);
  // The same folder named another way is the same store.
  const JournalPlace sameShare{folder / "x/../shared/", folder / "local", "pc01", "student", false};
  EXPECT_EQ(Waiting(sameShare), 1u);

  fs::create_directories(folder / "shared");
  ASSERT_TRUE(AppendRecord(share, Record("next")).toJournal);
  ExpectEachOnce(folder / "shared", {"for the share", "next"}, "the share");
  ExpectEachOnce(folder / "local", {"own"}, "this computer's journal");
}

// Records an earlier version left waiting, in one pending/<host>-<user>.jsonl
// file with a torn last line, are delivered once by the next run and the
// file is let go of; a link in that place is not read.
TEST(PendingStore, RecordsAnEarlierVersionLeftWaitingAreDeliveredOnce) {
  TempFolder folder;
  const JournalPlace share = PlaceIn(folder);
  fs::create_directories(folder / "local/pending");
  fs::create_directories(folder / "shared");
  const std::string earlier = ToJsonLine(Record("earlier 1")) + "\n" + ToJsonLine(Record("earlier 2")) + "\n{\"id\":";
  folder.Write("local/pending/pc01-student.jsonl", earlier);
  folder.Write("elsewhere.jsonl", ToJsonLine(Record("not ours")) + "\n");
  fs::create_symlink(folder / "elsewhere.jsonl", folder / "local/pending/pc02-student.jsonl");

  ASSERT_TRUE(AppendRecord(share, Record("now")).toJournal);
  ExpectEachOnce(folder / "shared", {"earlier 1", "earlier 2", "now"}, "the share");
  EXPECT_FALSE(fs::exists(folder / "local/pending/pc01-student.jsonl"));
  EXPECT_TRUE(fs::is_symlink(folder / "local/pending/pc02-student.jsonl"));
  ASSERT_TRUE(AppendRecord(share, Record("later")).toJournal);
  ExpectEachOnce(folder / "shared", {"earlier 1", "earlier 2", "now", "later"}, "the share, once more");
}

// A writer killed again and again, at whatever step it is: each record it
// had kept arrives once, no torn line is left in any file, and nothing in
// the store's tmp/ after the next start.
TEST(JournalFile, AWriterKilledAtAnyStepLosesNothingAndLeavesNothingTorn) {
  TempFolder folder;
  fs::create_directories(folder / "shared");
  constexpr int kKills = 20;
  std::vector<std::string> kept;
  const fs::path tmp = PendingStore(PlaceIn(folder).localFolder, PlaceIn(folder).folder).Root() / "tmp";
  std::size_t leftInTmp = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    const pid_t writer = Spawn([&folder, &said, kill] {
      ::close(said[0]);
      for (int i = 0;; ++i) {
        const std::string student = "k" + std::to_string(kill) + "-" + std::to_string(i) + "\n";
        static_cast<void>(AppendRecord(PlaceIn(folder), Record(student.substr(0, student.size() - 1))));
        if (::write(said[1], student.data(), student.size()) < 0) return;
      }
    });
    ::close(said[1]);
    // Killed a moment after its first record, however loaded the machine.
    std::string heard;
    char buffer[4096];
    for (ssize_t got; heard.find('\n') == std::string::npos && (got = ::read(said[0], buffer, sizeof buffer)) > 0;) {
      heard.append(buffer, got);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500 * (kill % 9)));
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    for (ssize_t got; (got = ::read(said[0], buffer, sizeof buffer)) > 0;) heard.append(buffer, got);
    ::close(said[0]);
    for (std::size_t start = 0, end; (end = heard.find('\n', start)) != std::string::npos; start = end + 1) {
      kept.push_back(heard.substr(start, end - start));
    }
    // A kill between a record's write in tmp/ and its rename leaves it there.
    leftInTmp = static_cast<std::size_t>(std::distance(fs::directory_iterator(tmp), {}));
  }
  ASSERT_TRUE(AppendRecord(PlaceIn(folder), Record("after")).toJournal);
  EXPECT_EQ(Waiting(PlaceIn(folder)), 0u);
  EXPECT_TRUE(fs::is_empty(tmp)) << leftInTmp << " left in tmp/ by the last kill, and not swept by the next start";
  const Lines lines = LinesIn(folder / "shared");
  EXPECT_TRUE(lines.damaged.empty()) << lines.damaged.front();
  EXPECT_GT(kept.size(), 0u);
  for (const auto& [student, count] : lines.students) EXPECT_EQ(count, 1) << student;
  for (const std::string& student : kept) EXPECT_EQ(lines.students.count(student), 1u) << student;
}

// A delivery that ended after its write but before letting go of its
// records (a sync that failed, the server gone before the answer, a kill):
// whoever holds its writer next, this program or another, sends again only
// what is not whole in its file, after cutting back a torn line, and into
// that file. A share may show the file without what was sent until later
// (sshfs): the same lines at the same place then land on themselves.
TEST(JournalFile, ADeliveryCutShortIsFinishedWithoutSendingTwice) {
  struct Case {
    const char* name;
    bool ownWriter;     // this program's writer, or one of a program that ended
    std::size_t cutAt;  // how much of the line reached the file (npos: all)
    bool landsLate;     // what reached it is seen only after the next delivery
  };
  const Case cases[] = {
      {"own writer, the line whole", true, std::string::npos, false},
      {"own writer, the line torn", true, 40, false},
      {"own writer, nothing written", true, 0, false},
      {"an ended writer, the line whole", false, std::string::npos, false},
      {"an ended writer, the line torn", false, 40, false},
      {"an ended writer, nothing written", false, 0, false},
      {"own writer, the whole line seen late", true, std::string::npos, true},
      {"own writer, the torn line seen late", true, 40, true},
      {"an ended writer, the whole line seen late", false, std::string::npos, true},
      {"an ended writer, the torn line seen late", false, 40, true},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    fs::create_directories(folder / "shared");
    const JournalPlace place = PlaceIn(folder);
    const PendingStore store(place.localFolder, place.folder);
    const std::string line = ToJsonLine(Record("cut short")) + "\n";
    const std::string name = store.Keep(line).name;
    ASSERT_FALSE(name.empty()) << c.name;
    std::string stem = JournalFileName("pc01", "student", c.ownWriter ? ProcessWriterId() : NewWriterId());
    stem.resize(stem.size() - std::string_view(".jsonl").size());
    fs::create_directories(store.Delivering() / stem);
    fs::rename(store.New() / name, store.Delivering() / stem / name);
    folder.Write(store.Delivering() / (stem + ".lock"), "");
    // A writer of this computer, as its note of the computer says.
    ASSERT_TRUE(KeepMadeOn(store.Delivering() / (stem + ".computer"), ComputerMarks())) << c.name;
    const fs::path file = folder / "shared" / (stem + ".jsonl");
    folder.Write("shared/" + stem + ".jsonl", c.landsLate ? std::string() : line.substr(0, c.cutAt));

    ASSERT_TRUE(AppendRecord(place, Record("next")).toJournal) << c.name;
    if (c.landsLate) {
      const files::FileDescriptor late(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
      const std::string sent = line.substr(0, c.cutAt);
      ASSERT_EQ(::pwrite(late.Get(), sent.data(), sent.size(), 0), static_cast<ssize_t>(sent.size())) << c.name;
    }
    ExpectEachOnce(folder / "shared", {"cut short", "next"}, c.name);
    EXPECT_EQ(Waiting(place), 0u) << c.name;
  }
}

// Thirty computers with a file each, and four programs on one more, all at once.
TEST(JournalFile, ThirtyComputersAtOnceLoseNothing) {
  TempFolder folder;
  fs::create_directories(folder / "shared");
  std::vector<pid_t> writers;
  std::vector<std::string> all;
  for (int computer = 0; computer < 34; ++computer) {
    const std::string host = computer < 30 ? "pc" + std::to_string(computer) : "shared-pc";
    for (int i = 0; i < 100; ++i) all.push_back(std::to_string(computer) + "-" + std::to_string(i));
    writers.push_back(Spawn([&folder, computer, host] {
      // Each computer has a disk of its own.
      const JournalPlace place{folder / "shared", folder / ("local" + std::to_string(computer)), host, "student",
                               false};
      for (int i = 0; i < 100; ++i) {
        static_cast<void>(AppendRecord(place, Record(std::to_string(computer) + "-" + std::to_string(i), host)));
      }
    }));
  }
  for (const pid_t writer : writers) ::waitpid(writer, nullptr, 0);
  ExpectEachOnce(folder / "shared", all, "34 programs");
  EXPECT_EQ(LinesIn(folder / "shared").files, 34u);
}

// Outcomes as the window hears them, from deliveries in processes of their own.
// Deliveries run side by side, so outcomes come in any order: by student.
struct Heard {
  std::mutex mutex;
  std::map<std::string, Appended> outcomes;
  BackgroundJournal::Report Report() {
    return [this](const RunRecord& record, const Appended& appended) {
      const std::lock_guard lock(mutex);
      outcomes[record.student.value_or("")] = appended;
    };
  }
};

TEST(BackgroundJournal, DeliversInAProcessOfItsOwnAndSaysWhatFailedInRussian) {
  TempFolder folder;
  fs::create_directories(folder / "shared");
  Heard heard;
  {
    BackgroundJournal journal(heard.Report());
    journal.Append(PlaceIn(folder), Record("a"));
    journal.Append(PlaceIn(folder), Record("b"));
    journal.Append(PlaceIn(folder, "pc01", "missing"), Record("held"));
    ASSERT_TRUE(journal.WaitUntilWritten(std::chrono::seconds(60)));
  }
  ExpectEachOnce(folder / "shared", {"a", "b"}, "delivered");
  ASSERT_EQ(heard.outcomes.size(), 3u);
  EXPECT_TRUE(heard.outcomes["a"].toJournal);
  EXPECT_TRUE(heard.outcomes["b"].toJournal);
  EXPECT_FALSE(heard.outcomes["held"].toJournal);
  EXPECT_TRUE(heard.outcomes["held"].kept);
  EXPECT_EQ(heard.outcomes["held"].reason, "файл не найден");
  EXPECT_EQ(Waiting(PlaceIn(folder, "pc01", "missing")), 1u);
}

// How long the kernel lets a lease hold an open that breaks it
// (/proc/sys/fs/lease-break-time), after which the open goes on.
std::chrono::seconds LeaseBreakTime() {
  std::ifstream in("/proc/sys/fs/lease-break-time");
  long seconds = 45;  // the kernel's default
  in >> seconds;
  return std::chrono::seconds(seconds);
}

// Polls, for what happens in another process, at most `most`.
bool Eventually(const std::function<bool()>& done, std::chrono::seconds most) {
  const auto giveUp = std::chrono::steady_clock::now() + most;
  while (std::chrono::steady_clock::now() < giveUp) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// This process's children that run the deliverer.
std::vector<pid_t> Deliveries() {
  std::vector<pid_t> found;
  std::error_code error;
  for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry->path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    // comm is cut to 15 characters.
    if (line.substr(open + 1, close - open - 1) != std::string("training-exam-deliver").substr(0, 15)) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == ::getpid()) found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

// A delivery that hangs in the kernel: a lease on its journal file holds
// its open() until the lease is given up, as a hung share holds a call.
// The kernel itself ends that hold after its lease-break time, so once the
// open waits the delivery is stopped (SIGSTOP), and the hang lasts as long
// as the test needs on however loaded a machine. The window closes
// meanwhile at once, the record waits in pending, a later run brings it
// with its own, and nothing is written twice when the hung delivery goes
// on. Every wait that a lease could hold lasts past the kernel's break
// time, so that a slow machine never fails it for the time alone.
TEST(BackgroundJournal, AHungDeliveryHoldsNeitherTheCloseNorTheRecord) {
  const std::chrono::seconds patience = LeaseBreakTime() + std::chrono::seconds(60);
  TempFolder folder;
  fs::create_directories(folder / "shared");
  // The computer's writer and its file, which the next delivery opens again.
  ASSERT_TRUE(AppendRecord(PlaceIn(folder), Record("before")).toJournal);
  const fs::path hung = fs::directory_iterator(folder / "shared")->path();
  const std::uintmax_t before = fs::file_size(hung);
  ::signal(SIGIO, SIG_IGN);  // the lease's holder is told by SIGIO of the open that waits
  files::FileDescriptor lease(::open(hung.c_str(), O_RDONLY | O_CLOEXEC));
  if (::fcntl(lease.Get(), F_SETLEASE, F_RDLCK) != 0) GTEST_SKIP() << "no leases here: " << std::strerror(errno);

  // Goes on however the test ends.
  struct Stopped {
    pid_t pid = -1;
    ~Stopped() {
      if (pid > 0) ::kill(pid, SIGCONT);
    }
  } stopped;
  Heard first;
  {
    BackgroundJournal journal(first.Report());
    journal.Append(PlaceIn(folder), Record("closed while hung"));
    ASSERT_TRUE(journal.WaitUntilKept(patience));
    // The lease is being broken: the delivery's open waits on it.
    ASSERT_TRUE(Eventually([&] { return ::fcntl(lease.Get(), F_GETLEASE) == F_UNLCK; }, patience))
        << "the delivery never opened its journal file";
    const std::vector<pid_t> deliveries = Deliveries();
    ASSERT_EQ(deliveries.size(), 1u);
    ASSERT_EQ(::kill(deliveries.front(), SIGSTOP), 0);
    stopped.pid = deliveries.front();
    EXPECT_FALSE(journal.WaitUntilWritten(std::chrono::milliseconds(200))) << "the delivery is held";
  }  // the window closes: this returns although the delivery still hangs
  EXPECT_EQ(Waiting(PlaceIn(folder)), 1u);
  EXPECT_EQ(fs::file_size(hung), before);

  Heard later;
  {
    BackgroundJournal journal(later.Report());
    journal.Append(PlaceIn(folder), Record("later run"));
    ASSERT_TRUE(journal.WaitUntilWritten(patience));
  }
  ASSERT_EQ(later.outcomes.size(), 1u);
  EXPECT_TRUE(later.outcomes["later run"].toJournal) << later.outcomes["later run"].reason;
  // The hung delivery hangs before it has taken the record: the later run
  // takes it along, as a new writer, never into the hung one's file.
  ExpectEachOnce(folder / "shared", {"before", "closed while hung", "later run"}, "while the first hangs");
  EXPECT_EQ(fs::file_size(hung), before);

  EXPECT_EQ(lease.Close(), 0);
  ASSERT_EQ(::kill(std::exchange(stopped.pid, -1), SIGCONT), 0);
  EXPECT_TRUE(Eventually([&] { return Waiting(PlaceIn(folder)) == 0 && Deliveries().empty(); }, patience));
  ExpectEachOnce(folder / "shared", {"before", "closed while hung", "later run"}, "after the hang");
  EXPECT_TRUE(first.outcomes.empty()) << "the closed window hears nothing";
  ::signal(SIGIO, SIG_DFL);
}

}  // namespace
}  // namespace quiz::journal
