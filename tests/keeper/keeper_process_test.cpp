// SPDX-License-Identifier: GPL-3.0-or-later
// The keeper as a process the window starts: what it does to itself before
// it reads a frame, and how it ends when the window goes away or lies.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <set>

#include "journal/run_record.h"
#include "keeper/keeper_client.h"
#include "keeper/keeper_main.h"
#include "tests/support/recording_view.h"
#include "tests/support/temp_folder.h"

namespace quiz::testing {
namespace {

namespace fs = std::filesystem;
const fs::path kKeeper = QUIZ_TEST_KEEPER;
const fs::path kSample = QUIZ_EXAMPLES_DIR;
constexpr uid_t kNobody = 65534;

std::vector<journal::RunRecord> RecordsIn(const fs::path& folder) {
  std::vector<journal::RunRecord> records;
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored)) {
    std::ifstream file(entry.path());
    std::string line, error;
    while (std::getline(file, line)) {
      if (std::optional<journal::RunRecord> record = journal::FromJsonLine(line, error)) records.push_back(*record);
    }
  }
  return records;
}

// Waits for the condition, at most two minutes: the keeper writes its last
// record after the window is gone, and a loaded machine may take a while.
bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 1200; ++i) {
    if (condition()) return true;
    ::usleep(100'000);
  }
  return condition();
}

class KeeperProcess : public ::testing::Test {
 protected:
  // The sample test copied with another owner than this process's user and
  // no reading by others: a test published for the group (the tests' group
  // is this process's own), its key with the mode publish gives it.
  fs::path ProtectedSample(bool forTraining = true) {
    if (::geteuid() != 0) return {};
    const fs::path key = folder_.Path() / "tests" / "geography.key";
    fs::create_directories(key.parent_path() / "obj");
    fs::copy_file(kSample / "geography.key", key);
    fs::copy_file(kSample / "obj" / "geography.key.otv", key.parent_path() / "obj" / "geography.key.otv");
    for (const fs::path& file : {key, key.parent_path() / "obj" / "geography.key.otv"}) {
      EXPECT_EQ(::chown(file.c_str(), kNobody, ::getegid()), 0);
      EXPECT_EQ(::chmod(file.c_str(), 0640), 0);
    }
    EXPECT_EQ(::chmod(key.c_str(), keeper::PublishedKeyMode(forTraining)), 0);
    return key;
  }
  std::unique_ptr<keeper::KeeperClient> Start(Variant variant) {
    fs::create_directories(folder_.Path() / "journal");
    return keeper::KeeperClient::Start(kKeeper, variant, folder_.Path().string());
  }
  std::vector<journal::RunRecord> Records() const { return RecordsIn(folder_.Path() / "journal"); }

  TempFolder folder_;
  RecordingView view_;
  StringTable log_{2, kEntryCapacity + 1};
};

TEST_F(KeeperProcess, ClosesEveryDescriptorTheWindowLeftOpen) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may list the descriptors of a process that is not dumpable";
  const int leaked = ::open("/etc/passwd", O_RDONLY);  // no close-on-exec: inherited
  ASSERT_GE(leaked, 0);
  const auto client = Start(Variant::Exam);
  ::close(leaked);
  std::set<std::string> open;
  const fs::path fds = fs::path("/proc") / std::to_string(client->Process()) / "fd";
  for (const fs::directory_entry& entry : fs::directory_iterator(fds)) {
    open.insert(entry.path().filename().string());
    const std::string target = fs::read_symlink(entry.path()).string();
    if (entry.path().filename() != "3") {
      EXPECT_EQ(target, "/dev/null") << entry.path();
    }
  }
  EXPECT_EQ(open, (std::set<std::string>{"0", "1", "2", "3"}));
}

// Run as a user that is not root, as a student would try it: root may
// read any process's memory.
int TryToReadTheKeeper(const fs::path& keeperProgram) {
  if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return 10;
  // The change of user made this process undumpable; its own children, the
  // control below, are to be as any student's program is.
  ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  const auto client = keeper::KeeperClient::Start(keeperProgram, Variant::Exam, "/nonexistent");
  const std::string mem = "/proc/" + std::to_string(client->Process()) + "/mem";
  const int file = ::open(mem.c_str(), O_RDONLY);
  if (file >= 0) return 11;
  if (::ptrace(PTRACE_ATTACH, client->Process(), nullptr, nullptr) == 0) return 12;
  // The same succeed on a child of ours that is dumpable: the refusals
  // above are the keeper's own doing.
  const pid_t plain = ::fork();
  if (plain == 0) {
    ::pause();
    ::_exit(0);
  }
  const int plainMem = ::open(("/proc/" + std::to_string(plain) + "/mem").c_str(), O_RDONLY);
  const bool attached = ::ptrace(PTRACE_ATTACH, plain, nullptr, nullptr) == 0;
  ::kill(plain, SIGKILL);
  ::waitpid(plain, nullptr, 0);
  if (plainMem < 0) return 14;
  return attached ? 0 : 13;
}

TEST_F(KeeperProcess, ItsMemoryCannotBeReadNorItBeTraced) {
  // The keeper copied where that user may run it: the build tree may lie in
  // a folder only its owner enters, as a checkout in mktemp -d does.
  TempFolder reachable;
  const fs::path keeperProgram = reachable / "test_keeper";
  fs::copy_file(kKeeper, keeperProgram);
  fs::permissions(reachable.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const pid_t child = ::fork();
  if (child == 0) ::_exit(TryToReadTheKeeper(keeperProgram));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // A container may forbid ptrace to everyone; /proc/<pid>/mem was still checked.
  if (WEXITSTATUS(status) == 13) GTEST_SKIP() << "ptrace is refused to every process here, the keeper's memory was not";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no user to become, 11 mem opened, 12 attached, 14 no control";
}

TEST_F(KeeperProcess, ALengthOf4GiBIsRefusedAndEndsTheKeeper) {
  const auto client = Start(Variant::Exam);
  const std::optional<keeper::Refusal> refusal = client->SendRaw("\xFF\xFF\xFF\xFF", view_, log_);
  EXPECT_EQ(refusal, keeper::Refusal::BadFrame);
  int status = 0;
  ASSERT_EQ(::waitpid(client->Process(), &status, 0), client->Process());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

TEST_F(KeeperProcess, AKilledWindowLeavesAnUnfinishedKeptRecord) {
  const fs::path key = ProtectedSample();
  if (key.empty()) GTEST_SKIP() << "only root may give the test's files another owner";
  const pid_t window = ::fork();
  if (window == 0) {
    // As the window would, then gone at once, as a kill leaves it.
    const auto client = Start(Variant::Exam);
    client->Load(key, view_, log_);
    client->StartRun("1-3", view_, log_);
    client->NextAnswer(2, view_, log_);
    ::kill(::getpid(), SIGKILL);
  }
  ::waitpid(window, nullptr, 0);
  ASSERT_TRUE(WaitFor([this] { return !Records().empty(); }));
  const std::vector<journal::RunRecord> records = Records();
  ASSERT_EQ(records.size(), 1U);
  EXPECT_FALSE(records[0].finished);
  EXPECT_TRUE(records[0].kept);
  EXPECT_EQ(records[0].asked, 1);
}

TEST_F(KeeperProcess, ATerminatedKeeperStaysToRecordTheRun) {
  const fs::path key = ProtectedSample();
  if (key.empty()) GTEST_SKIP() << "only root may give the test's files another owner";
  {
    const auto client = Start(Variant::Exam);
    client->Load(key, view_, log_);
    client->StartRun("1-3", view_, log_);
    client->NextAnswer(2, view_, log_);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) ::kill(client->Process(), signal);
    // Still there: the next answer goes through.
    EXPECT_TRUE(client->NextAnswer(1, view_, log_));
  }
  ASSERT_TRUE(WaitFor([this] { return !Records().empty(); }));
  EXPECT_EQ(Records().front().asked, 2);
  EXPECT_FALSE(Records().front().finished);
}

TEST_F(KeeperProcess, AKeeperKilledMidRunIsARussianMessageForTheWindow) {
  const fs::path key = ProtectedSample();
  if (key.empty()) GTEST_SKIP() << "only root may give the test's files another owner";
  const auto client = Start(Variant::Training);
  client->Load(key, view_, log_);
  ASSERT_TRUE(client->StartRun("1-3", view_, log_));
  ::kill(client->Process(), SIGKILL);
  try {
    client->NextAnswer(1, view_, log_);
    ADD_FAILURE() << "the answer went through a killed keeper";
  } catch (const keeper::KeeperLost& lost) {
    EXPECT_NE(std::string(lost.what()).find("Связь с программой"), std::string::npos);
  }
}

// A test published for the exam only: training on it is refused in
// Russian, saying why, and an exam on it runs.
TEST_F(KeeperProcess, TrainingOnATestForTheExamOnlyIsRefusedSayingWhy) {
  const fs::path key = ProtectedSample(false);
  if (key.empty()) GTEST_SKIP() << "only root may give the test's files another owner";
  try {
    Start(Variant::Training)->Load(key, view_, log_);
    ADD_FAILURE() << "training was given a test for the exam only";
  } catch (const keeper::KeeperLost& refused) {
    EXPECT_NE(std::string(refused.what()).find("только для экзамена: тренироваться на нём нельзя"), std::string::npos)
        << refused.what();
  }
  const auto exam = Start(Variant::Exam);
  exam->Load(key, view_, log_);
  EXPECT_TRUE(exam->StartRun("1-3", view_, log_));
}

// What Harden leaves of a process the student prepared: run in a child of
// the test's, with the student's variables set and a descriptor left open.
int HardenAndLook() {
  for (const char* variable : {"LD_PRELOAD", "LD_LIBRARY_PATH", "LANG", "LC_ALL", "QT_QPA_PLATFORM", "TZ", "HOME"}) {
    ::setenv(variable, "/tmp/student", 1);
  }
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 10;
  const int other = ::fcntl(ends[0], F_DUPFD, 20);
  const int socket = ::fcntl(ends[1], F_DUPFD, 21);
  ::close(ends[0]);
  ::close(ends[1]);
  if (other < 0 || socket < 0 || ::dup2(socket, 3) != 3) return 10;
  const int leaked = ::open("/etc/passwd", O_RDONLY);
  if (leaked <= 3) return 11;
  if (::chdir("/tmp") != 0) return 12;
  if (!keeper::Harden(3)) return 13;
  if (environ != nullptr && environ[0] != nullptr) return 14;
  if (::fcntl(leaked, F_GETFD) != -1 || ::fcntl(other, F_GETFD) != -1 || ::fcntl(socket, F_GETFD) != -1) return 15;
  if (::prctl(PR_GET_DUMPABLE) != 0) return 16;
  if (fs::current_path() != "/") return 17;
  if (::umask(0) != 007) return 18;
  struct stat standard {};
  if (::fstat(0, &standard) != 0 || !S_ISCHR(standard.st_mode) || ::fcntl(3, F_GETFD) == -1) return 19;
  sigset_t held;
  if (::sigprocmask(SIG_BLOCK, nullptr, &held) != 0 || !sigismember(&held, SIGTERM) || !sigismember(&held, SIGHUP)) {
    return 20;
  }
  return 0;
}

TEST(Harden, LeavesNothingOfTheStudentsButTheSocket) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(HardenAndLook());
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "14 environment kept, 15 descriptor kept, 16 dumpable, 17 folder, 18 mask, "
                                       "19 standard descriptors, 20 signals not held";
}

TEST(Harden, RefusesToRunWithoutASocket) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(::open("/dev/null", O_RDONLY), 3);
    ::_exit(keeper::Harden(3) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

}  // namespace
}  // namespace quiz::testing
