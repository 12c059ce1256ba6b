// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/background_journal.h"

// The same on Linux and Windows: the delivery's process is each system's
// (journal/delivery_process.h).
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
#include "journal/delivery_process.h"
#include "journal/identity.h"
#include "journal/pending_store.h"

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

void Report(const std::shared_ptr<BackgroundJournal::Shared>& shared, const RunRecord& record,
            const Appended& appended) {
  if (shared->report) shared->report(record, appended);
  shared->changed.notify_all();
}

// Waits for one delivery's outcome, however long it takes.
void Hear(std::shared_ptr<BackgroundJournal::Shared> shared, StartedDelivery started, RunRecord record, bool kept) {
  const Appended appended = HeardOutcome(HearDelivery(started), kept);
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
    StartedDelivery started = StartDelivery(shared->deliverer, DeliveryArguments({place, ProcessWriterId(), kept.name}),
                                            kept.name.empty() ? std::optional(line) : std::nullopt);
    lock.lock();
    shared->keeping = false;
    if (!started.Started()) {
      const std::string reason = "доставка не запущена: " + files::RussianErrorText(started.error);
      Report(shared, record, {false, !kept.name.empty(), kept.name.empty() ? kept.reason + "; " + reason : reason});
      continue;
    }
    ++shared->delivering;
    std::thread(Hear, shared, std::move(started), std::move(record), !kept.name.empty()).detach();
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
