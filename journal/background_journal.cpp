// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/background_journal.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace quiz::journal {

// What the writing thread and its owner share; the thread holds it too, so
// that a thread left behind never reads freed memory.
struct BackgroundJournal::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::pair<JournalPlace, RunRecord>> queue;
  bool writing = false;
  bool stopping = false;
  Report report;
};

namespace {

void WriteQueued(const std::shared_ptr<BackgroundJournal::Shared>& shared) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->changed.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
    if (shared->queue.empty()) return;  // stopping, and nothing left
    auto [place, record] = std::move(shared->queue.front());
    shared->queue.pop_front();
    shared->writing = true;
    lock.unlock();
    const Appended appended = AppendRecord(place, record);
    lock.lock();
    shared->writing = false;
    if (shared->report) shared->report(record, appended);
    shared->changed.notify_all();
  }
}

}  // namespace

BackgroundJournal::BackgroundJournal(Report report) : shared_(std::make_shared<Shared>()) {
  shared_->report = std::move(report);
  std::thread([shared = shared_] { WriteQueued(shared); }).detach();
}

BackgroundJournal::~BackgroundJournal() {
  WaitUntilWritten(std::chrono::seconds(5));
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
  return shared_->changed.wait_for(lock, most, [&] { return shared_->queue.empty() && !shared_->writing; });
}

}  // namespace quiz::journal
