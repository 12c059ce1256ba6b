// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/background_journal.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "files/file_errors.h"
#include "files/regular_file.h"
#include "journal/delivery_call.h"
#include "journal/identity.h"
#include "journal/pending_store.h"

extern char** environ;

namespace quiz::journal {

// What the writing thread, the threads that wait for deliveries and the
// owner share; those threads hold it too, so that one left behind never
// reads freed memory.
struct BackgroundJournal::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::pair<JournalPlace, RunRecord>> queue;
  bool keeping = false;  // a record taken from the queue is being kept
  int delivering = 0;    // deliveries whose outcome is not yet reported
  bool stopping = false;
  Report report;
  std::filesystem::path deliverer;
};

namespace {

using files::FileDescriptor;

// A started delivery: its process and the end of the pipe it reports on.
struct Started {
  pid_t process = -1;
  FileDescriptor outcome;
  int error = 0;
};

// The line that could not be kept, in an unnamed file for the delivery's
// standard input (a pipe could fill and a record has no size limit).
FileDescriptor UnkeptInput(const std::optional<std::string>& unkept) {
  if (!unkept) return FileDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  FileDescriptor input(::memfd_create("unkept-record", MFD_CLOEXEC));
  if (!input.IsOpen() || files::WriteAll(input.Get(), *unkept) != 0 || ::lseek(input.Get(), 0, SEEK_SET) != 0) {
    return FileDescriptor();
  }
  return input;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the deliverer, in a session of its own, so that it goes on when
// the window and its terminal are gone.
Started StartDelivery(const std::filesystem::path& deliverer, const JournalPlace& place, const std::string& watched,
                      const std::optional<std::string>& unkept) {
  Started started;
  const FileDescriptor input = UnkeptInput(unkept);
  int ends[2];
  if (!input.IsOpen() || ::pipe2(ends, O_CLOEXEC) != 0) {
    started.error = errno != 0 ? errno : EIO;
    return started;
  }
  started.outcome = FileDescriptor(ends[0]);
  const FileDescriptor output(ends[1]);
  std::vector<std::string> arguments = DeliveryArguments({place, ProcessWriterId(), watched});
  arguments.insert(arguments.begin(), deliverer.filename().native());
  std::vector<char*> argv = Pointers(arguments);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, input.Get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output.Get(), STDOUT_FILENO);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  started.error = ::posix_spawn(&started.process, deliverer.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (started.error != 0) started.outcome = FileDescriptor();
  return started;
}

void Report(const std::shared_ptr<BackgroundJournal::Shared>& shared, const RunRecord& record,
            const Appended& appended) {
  if (shared->report) shared->report(record, appended);
  shared->changed.notify_all();
}

// Waits for one delivery's outcome, however long it takes.
void HearDelivery(std::shared_ptr<BackgroundJournal::Shared> shared, Started started, RunRecord record, bool kept) {
  std::string said;
  for (char buffer[4096];;) {
    const ssize_t got = ::read(started.outcome.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    said.append(buffer, static_cast<std::size_t>(got));
  }
  int status = 0;
  while (::waitpid(started.process, &status, 0) < 0 && errno == EINTR) {
  }
  const Appended appended = HeardOutcome(said, kept);
  const std::lock_guard lock(shared->mutex);
  --shared->delivering;
  Report(shared, record, appended);
}

void WriteQueued(const std::shared_ptr<BackgroundJournal::Shared>& shared) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->changed.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
    if (shared->queue.empty()) return;  // stopping, and nothing left
    auto [place, record] = std::move(shared->queue.front());
    shared->queue.pop_front();
    shared->keeping = true;
    lock.unlock();
    const std::string line = ToJsonLine(record) + "\n";
    const PendingStore::Kept kept = PendingStore(place.localFolder, place.folder).Keep(line);
    Started started =
        StartDelivery(shared->deliverer, place, kept.name, kept.name.empty() ? std::optional(line) : std::nullopt);
    lock.lock();
    shared->keeping = false;
    if (started.process < 0) {
      const std::string reason = "доставка не запущена: " + files::RussianErrorText(started.error);
      Report(shared, record, {false, !kept.name.empty(), kept.name.empty() ? kept.reason + "; " + reason : reason});
      continue;
    }
    ++shared->delivering;
    std::thread(HearDelivery, shared, std::move(started), std::move(record), !kept.name.empty()).detach();
    shared->changed.notify_all();
  }
}

}  // namespace

BackgroundJournal::BackgroundJournal(Report report, std::filesystem::path deliverer)
    : shared_(std::make_shared<Shared>()) {
  shared_->report = std::move(report);
  shared_->deliverer = std::move(deliverer);
  std::thread([shared = shared_] { WriteQueued(shared); }).detach();
}

BackgroundJournal::~BackgroundJournal() {
  // What is not kept by then goes with the program, as a record not yet
  // given would: the window closes either way.
  static_cast<void>(WaitUntilKept(std::chrono::seconds(5)));
  std::lock_guard lock(shared_->mutex);
  shared_->report = nullptr;
  shared_->stopping = true;
  shared_->changed.notify_all();
}

void BackgroundJournal::Append(JournalPlace place, RunRecord record) {
  std::lock_guard lock(shared_->mutex);
  shared_->queue.emplace_back(std::move(place), std::move(record));
  shared_->changed.notify_all();
}

bool BackgroundJournal::WaitUntilWritten(std::chrono::milliseconds most) {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_for(
      lock, most, [&] { return shared_->queue.empty() && !shared_->keeping && shared_->delivering == 0; });
}

bool BackgroundJournal::WaitUntilKept(std::chrono::milliseconds most) {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_for(lock, most, [&] { return shared_->queue.empty() && !shared_->keeping; });
}

}  // namespace quiz::journal
