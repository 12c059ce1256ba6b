// SPDX-License-Identifier: GPL-3.0-or-later
// The deliverer, training-exam-deliver, as the windows start it: a right
// call delivers and says the outcome; a wrong one exits 2 with a message
// and touches nothing. And a window whose deliverer is missing keeps the
// record and says why.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "files/regular_file.h"
#include "journal/background_journal.h"
#include "journal/delivery_call.h"
#include "journal/identity.h"
#include "journal/pending_store.h"
#include "tests/support/temp_folder.h"

// Starts the real deliverer program as a child process and checks its exit code, its standard
// output and the folders it leaves behind. The spawning tests take a correct argument list from
// RightCall, spoil it where a refusal is wanted, and hand it to RunDeliverer, which returns what
// the child said in a Ran. The other tests run in this process: one passes a call through
// DeliveryArguments and ParseDeliveryArguments, one gives a BackgroundJournal a program path that
// does not exist, and one checks where the program is looked for.
extern char** environ;

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

struct Ran {
  // Stays -1 when the child could not be started; an exit status is 0 to 255, so the two cannot be
  // confused.
  int exitCode = -1;
  std::string out, err;
};

// Returns once read gives 0 or an error. On a pipe, 0 comes only when every write end is closed,
// so the caller must close its own first.
std::string ReadAll(int descriptor) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
  return bytes;
}

// Runs the deliverer with these arguments after its name; standard input
// is empty, standard error goes to a file so that neither pipe can fill.
Ran RunDeliverer(const std::vector<std::string>& arguments, const fs::path& errors) {
  std::vector<std::string> all{QUIZ_DELIVERER};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `all`, so they are taken only after the last insert: a
  // later reallocation would leave them dangling.
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int out[2];
  // Close-on-exec keeps the child from inheriting the pipe's own descriptors. The copy that
  // adddup2 makes on standard output does not carry the flag, so that one stays open in the child.
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, QUIZ_DELIVERER, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  Ran ran;
  // posix_spawn returns the error number itself. Returning here also keeps waitpid from being
  // called with -1, which would wait for any child.
  if (spawned != 0) {
    ::close(out[0]);
    ADD_FAILURE() << "the deliverer did not start: " << spawned;
    return ran;
  }
  // Read to the end before waiting: a child blocked on a full pipe would never exit, and waitpid
  // would never return.
  ran.out = ReadAll(out[0]);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal gets 128 plus its number, as in a shell: signal 9 gives 137, which
  // is neither of the codes 0 and 2 expected here.
  ran.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ran.err = TempFolder::ReadFile(errors);
  return ran;
}

// A right call for a record kept in the folder's pending store.
std::vector<std::string> RightCall(const TempFolder& folder, const std::string& watched) {
  // Gives seven arguments, in the order the cases below index them: journal folder 0, local folder
  // 1, host 2, user 3, make-folder flag 4, writer 5, record 6. The flag is false, so a test that
  // delivers makes "shared" first.
  return DeliveryArguments({{folder / "shared", folder / "local", "pc01", "student", false}, NewWriterId(), watched});
}

TEST(Deliverer, DeliversTheWatchedRecordAndSaysSo) {
  TempFolder folder;
  fs::create_directories(folder / "shared");
  const PendingStore store(folder / "local", folder / "shared");
  const PendingStore::Kept kept = store.Keep("{\"id\":\"r1\"}\n");
  ASSERT_FALSE(kept.name.empty()) << kept.reason;
  const Ran ran = RunDeliverer(RightCall(folder, kept.name), folder / "errors");
  EXPECT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_EQ(ran.out, "J");
  EXPECT_EQ(store.CountWaiting(), 0u);
  std::size_t journalFiles = 0;
  // The record must arrive byte for byte, its newline included. Files are counted because an empty
  // folder would pass this loop without a single check.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder / "shared")) {
    ++journalFiles;
    EXPECT_EQ(TempFolder::ReadFile(entry.path()), "{\"id\":\"r1\"}\n");
  }
  EXPECT_EQ(journalFiles, 1u);
}

// Each argument spoiled in turn, and the count: exit 2, the reason, and
// neither folder made.
TEST(Deliverer, AWrongCallExitsTwoWithAMessageAndTouchesNothing) {
  struct Case {
    const char* what;
    std::size_t argument;  // which to replace, or past the end to cut the count
    const char* value;
    const char* said;
  };
  // The slashed record name has the 57 characters of a proper one, 20 digits, a dot and 36 more,
  // so a check of length alone would let it through.
  const Case cases[] = {
      {"a relative journal folder", 0, "shared", "папка журнала должна быть задана от корня"},
      {"an empty journal folder", 0, "", "папка журнала должна быть задана от корня"},
      {"a relative local folder", 1, "local", "папка этого компьютера должна быть задана от корня"},
      {"no host", 2, "", "не задано имя компьютера"},
      {"no user", 3, "", "не задан логин"},
      {"a make-folder flag of 2", 4, "2", "создание папки задаётся 0 или 1"},
      {"a make-folder flag of yes", 4, "yes", "создание папки задаётся 0 или 1"},
      {"a writer too short", 5, "0123456789abcde", "писатель"},
      {"a writer in capitals", 5, "0123456789ABCDEF", "писатель"},
      {"a record named as a path", 6, "../../../../etc/passwd", "запись названа не так"},
      {"a record of the right length with a slash", 6, "00000000000000000001./2345678-1234-1234-1234-123456789abc",
       "запись названа не так"},
      {"an empty record", 6, "", "запись названа не так"},
      {"one argument too few", 7, nullptr, "нужно 7 аргументов, дано 6"},
      {"one argument too many", 8, "extra", "нужно 7 аргументов, дано 8"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    std::vector<std::string> arguments = RightCall(folder, "-");
    // A right call has seven arguments, so index 7 with a null value drops the last and leaves 6,
    // while index 8 with "extra" appends and makes 8.
    if (c.argument < arguments.size()) {
      arguments[c.argument] = c.value;
    } else if (c.value == nullptr) {
      arguments.pop_back();
    } else {
      arguments.push_back(c.value);
    }
    // The error file lies beside the temporary folder, not in it, or the check that the folder is
    // still empty would fail. Being outside, it is removed by name at the end of the case.
    const Ran ran = RunDeliverer(arguments, folder.Path().parent_path() / (folder.Path().filename().string() + ".err"));
    EXPECT_EQ(ran.exitCode, 2) << c.what;
    EXPECT_EQ(ran.out, "") << c.what;
    EXPECT_NE(ran.err.find("training-exam-deliver: неверный вызов: "), std::string::npos) << c.what << ": " << ran.err;
    EXPECT_NE(ran.err.find(c.said), std::string::npos) << c.what << ": " << ran.err;
    EXPECT_NE(ran.err.find("Использование: training-exam-deliver"), std::string::npos) << c.what;
    EXPECT_TRUE(fs::is_empty(folder.Path())) << c.what << ": something was made";
    fs::remove(folder.Path().parent_path() / (folder.Path().filename().string() + ".err"));
  }
}

// The window's side: the call it makes is the call the deliverer reads.
TEST(Deliverer, TheCallMadeIsTheCallRead) {
  // The second call watches no record. An empty seventh argument is refused, as the cases above
  // show, so the empty name has to travel as something else and still be read back as empty.
  const DeliveryCall calls[] = {
      {{"/mnt/школа/журнал", "/home/ученик/.local/share/training-exam/journal", "pc-01", "ученик", false},
       "0123456789abcdef",
       "00000001735000000000.01234567-89ab-cdef-0123-456789abcdef"},
      {{"/srv/j", "/tmp/l", "h", "u", true}, "fedcba9876543210", ""},
  };
  for (const DeliveryCall& call : calls) {
    const std::vector<std::string> arguments = DeliveryArguments(call);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    const auto parsed = ParseDeliveryArguments(pointers);
    // The message is evaluated only when the check fails, when the variant holds the error text;
    // std::get would throw on a parsed call.
    ASSERT_TRUE(std::holds_alternative<DeliveryCall>(parsed)) << std::get<std::string>(parsed);
    const DeliveryCall& read = std::get<DeliveryCall>(parsed);
    EXPECT_EQ(read.place.folder, call.place.folder);
    EXPECT_EQ(read.place.localFolder, call.place.localFolder);
    EXPECT_EQ(read.place.host, call.place.host);
    EXPECT_EQ(read.place.user, call.place.user);
    EXPECT_EQ(read.place.makeFolder, call.place.makeFolder);
    EXPECT_EQ(read.writer, call.writer);
    EXPECT_EQ(read.watched, call.watched);
  }
}

TEST(Deliverer, AWindowWhoseDelivererIsMissingKeepsTheRecordAndSaysWhy) {
  TempFolder folder;
  fs::create_directories(folder / "shared");
  // Declared outside the block because the callback holds a reference to it: it must outlive the
  // journal, which is destroyed before the results are read.
  std::vector<Appended> heard;
  {
    BackgroundJournal journal([&heard](const RunRecord&, const Appended& appended) { heard.push_back(appended); },
                              folder / "no-such-deliverer");
    RunRecord record;
    record.id = NewRecordId();
    journal.Append({folder / "shared", folder / "local", "pc01", "student", false}, record);
    ASSERT_TRUE(journal.WaitUntilWritten(std::chrono::seconds(60)));
  }
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_FALSE(heard[0].toJournal);
  EXPECT_TRUE(heard[0].kept);
  EXPECT_EQ(heard[0].reason, "доставка не запущена: файл не найден");
  EXPECT_EQ(PendingStore(folder / "local", folder / "shared").CountWaiting(), 1u);
  EXPECT_TRUE(fs::is_empty(folder / "shared"));
}

TEST(Deliverer, IsFoundBesideTheProgramsFolder) {
  // Paths compare element by element as text, so any ".." in the built-in path has to be folded
  // away first.
  EXPECT_EQ(DelivererBesideThisProgram(), fs::path(QUIZ_DELIVERER).lexically_normal());
  EXPECT_TRUE(fs::is_regular_file(DelivererBesideThisProgram()));
}

}  // namespace
}  // namespace quiz::journal
