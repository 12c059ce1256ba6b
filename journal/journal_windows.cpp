// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's writing on Windows (journal_file.cpp, pending_store.cpp,
// background_journal.cpp and delivery_call.cpp are the Linux ones), simpler
// than on Linux and weaker in what it promises:
//
// - Each program is one writer: it appends to its own file
//   <host>-<user>-<writer>.jsonl in the journal folder, under LockFileEx on
//   that file, each record one line written with write-through and flushed
//   (FlushFileBuffers) before it counts as written; a torn last line of an
//   earlier write cut short is cut back first, as only this writer writes
//   that file.
// - The writing is done on a thread of its own, so a slow or lost share
//   never freezes the window; a closing window waits a few seconds at most.
// - Not yet on Windows: the pending store on this computer's own disk and
//   the delivery by a process of its own. A record whose journal folder
//   cannot be written is not kept for later: the window says so. A write
//   hung on a lost share holds the writing thread until the program ends.
#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "files/file_errors.h"
#include "files/win32_system.h"
#include "journal/background_journal.h"
#include "journal/delivery_call.h"
#include "journal/identity.h"
#include "journal/journal_file.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using files::win32::Handle;

// How long a closing window waits for the records given to be written.
constexpr auto kCloseWait = std::chrono::seconds(5);

fs::path PathOfUtf8(const std::string& text) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string Failed(std::string_view what, int error) {
  return std::string(what) + ": " + files::RussianErrorText(error);
}

// Cuts back a last line that an earlier write cut short left without its
// line end: only whole lines stay before the next one.
int CutBackTornLine(HANDLE file) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) return files::win32::LastErrno();
  LONGLONG end = size.QuadPart;
  char tail[4096];
  while (end > 0) {
    const LONGLONG start = std::max<LONGLONG>(0, end - static_cast<LONGLONG>(sizeof tail));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(start);
    at.OffsetHigh = static_cast<DWORD>(start >> 32);
    DWORD got = 0;
    if (!::ReadFile(file, tail, static_cast<DWORD>(end - start), &got, &at)) return files::win32::LastErrno();
    const std::string_view read(tail, got);
    if (const std::size_t last = read.rfind('\n'); last != std::string_view::npos) {
      end = start + static_cast<LONGLONG>(last) + 1;
      break;
    }
    end = start;
  }
  if (end == size.QuadPart) return 0;
  LARGE_INTEGER cut{};
  cut.QuadPart = end;
  if (!::SetFilePointerEx(file, cut, nullptr, FILE_BEGIN) || !::SetEndOfFile(file)) return files::win32::LastErrno();
  return 0;
}

// Appends the line to this writer's file, locked, written through and flushed.
std::optional<std::string> AppendLine(const fs::path& path, const std::string& line) {
  const Handle file(::CreateFileW(files::win32::SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
  if (!file.IsOpen()) return Failed("не открыть файл журнала", files::win32::LastErrno());
  OVERLAPPED whole{};
  if (!::LockFileEx(file.Get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    return Failed("не заблокировать файл журнала", files::win32::LastErrno());
  }
  std::optional<std::string> failure;
  if (const int error = CutBackTornLine(file.Get()); error != 0) failure = Failed("не прочесть файл журнала", error);
  LARGE_INTEGER end{};
  if (!failure && !::SetFilePointerEx(file.Get(), end, nullptr, FILE_END)) {
    failure = Failed("не дописать файл журнала", files::win32::LastErrno());
  }
  const std::string bytes = line + "\n";
  DWORD written = 0;
  if (!failure && (!::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
                   written != bytes.size())) {
    failure = Failed("не дописать файл журнала", written == 0 ? files::win32::LastErrno() : ENOSPC);
  }
  if (!failure && !::FlushFileBuffers(file.Get())) {
    failure = Failed("не записать файл журнала на диск", files::win32::LastErrno());
  }
  ::UnlockFileEx(file.Get(), 0, MAXDWORD, MAXDWORD, &whole);
  return failure;
}

}  // namespace

const char* const kLocalJournalFolderAsWritten = "%LOCALAPPDATA%\\training-exam\\journal";

fs::path LocalJournalFolder() {
  const wchar_t* data = ::_wgetenv(L"LOCALAPPDATA");
  const fs::path base = data != nullptr && *data != L'\0' ? fs::path(data) : fs::temp_directory_path();
  return base / "training-exam" / "journal";
}

Appended AppendRecord(const JournalPlace& place, const RunRecord& record) {
  std::error_code error;
  if (place.makeFolder) fs::create_directories(place.folder, error);
  if (!fs::is_directory(place.folder, error)) {
    return {false, false, Failed("папки журнала нет", error ? error.value() : ENOENT)};
  }
  const fs::path file = place.folder / PathOfUtf8(JournalFileName(place.host, place.user, ProcessWriterId()));
  if (std::optional<std::string> failed = AppendLine(file, ToJsonLine(record))) return {false, false, *failed};
  return {true, false, {}};
}

fs::path DelivererBesideThisProgram() { return {}; }

struct BackgroundJournal::Shared {
  Report report;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::pair<JournalPlace, RunRecord>> queue;
  std::size_t given = 0, done = 0;
  bool closing = false;

  void Write() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return closing || !queue.empty(); });
      if (queue.empty()) return;
      auto [place, record] = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      const Appended appended = AppendRecord(place, record);
      // Under the lock, so that the owner's destructor never returns while
      // a report to it is under way.
      lock.lock();
      if (report) report(record, appended);
      ++done;
      changed.notify_all();
    }
  }

  bool WaitUntilDone(std::chrono::milliseconds most) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, most, [this] { return done == given; });
  }
};

BackgroundJournal::BackgroundJournal(Report report, fs::path /*deliverer: none on Windows yet*/)
    : shared_(std::make_shared<Shared>()) {
  shared_->report = std::move(report);
  // The thread owns the shared state too: a write hung on a lost share
  // outlives this object, never the other way round.
  std::thread([shared = shared_] { shared->Write(); }).detach();
}

BackgroundJournal::~BackgroundJournal() {
  (void)shared_->WaitUntilDone(kCloseWait);
  const std::lock_guard lock(shared_->mutex);
  shared_->closing = true;
  shared_->report = nullptr;
  shared_->changed.notify_all();
}

void BackgroundJournal::Append(JournalPlace place, RunRecord record) {
  const std::lock_guard lock(shared_->mutex);
  shared_->queue.emplace_back(std::move(place), std::move(record));
  ++shared_->given;
  shared_->changed.notify_all();
}

bool BackgroundJournal::WaitUntilWritten(std::chrono::milliseconds most) { return shared_->WaitUntilDone(most); }

bool BackgroundJournal::WaitUntilKept(std::chrono::milliseconds most) { return shared_->WaitUntilDone(most); }

}  // namespace quiz::journal
