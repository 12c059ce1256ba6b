// SPDX-License-Identifier: GPL-3.0-or-later
#include "keeper/running_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace quiz::keeper {
namespace {

// Under this folder a run goes by its id: id.lock is held while its keeper lives, id.json is the
// last whole record, and id.json.new is one being written. The lock is made first and removed
// last, because LockNames finds runs by it alone.
constexpr const char* kRunning = "running";
// A record of a run is a few lines' worth; a bigger file is none of the keeper's.
constexpr std::size_t kMaxRecordBytes = 16U << 20U;

// The mode matters only with O_CREAT, and the umask still trims it: 0660 under 022 becomes 0640.
files::FileDescriptor OpenIn(int folder, const std::string& name, int flags, mode_t mode = 0) {
  return files::FileDescriptor(::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode));
}

// Without `make`, a missing store or folder stays missing and a closed descriptor comes back.
files::FileDescriptor OpenRunningFolder(const std::filesystem::path& spool, bool make) {
  // The installed store is made with the package; a test's is made here.
  if (make && ::mkdir(spool.c_str(), 0770) != 0 && errno != EEXIST) return {};
  files::FileDescriptor store(::open(spool.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!store.IsOpen()) return {};
  if (make && ::mkdirat(store.Get(), kRunning, 0770) != 0 && errno != EEXIST) return {};
  return OpenIn(store.Get(), kRunning, O_RDONLY | O_DIRECTORY);
}

// A write may take only part of the bytes or be interrupted by a signal, so it goes on from
// `done`; a result of 0 counts as failure, or the loop could spin.
bool WriteAll(int file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(file, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Empty stands for a missing, unreadable, oversized or non-regular file as well as an empty one;
// DeliverLeftRuns then has nothing to deliver.
std::string ReadRecord(int folder, const std::string& name) {
  files::FileDescriptor file = OpenIn(folder, name, O_RDONLY | O_NONBLOCK);
  struct stat status {};
  if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::size_t>(status.st_size) > kMaxRecordBytes) {
    return {};
  }
  std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
  return bytes;
}

std::vector<std::string> LockNames(int folder) {
  std::vector<std::string> ids;
  // closedir closes the descriptor given to fdopendir, so a copy is handed over and the caller's
  // folder stays open for its later calls.
  const int copy = ::dup(folder);
  if (copy < 0) return ids;
  DIR* listing = ::fdopendir(copy);
  if (listing == nullptr) {
    ::close(copy);
    return ids;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    // The suffix is five characters: "a1.lock" gives "a1", and a bare ".lock" is skipped because
    // its id would be empty.
    if (name.size() > 5 && name.ends_with(".lock")) ids.push_back(name.substr(0, name.size() - 5));
  }
  ::closedir(listing);
  return ids;
}

}  // namespace

bool RunningRecord::Begin(const std::filesystem::path& spool, const std::string& id) {
  folder_ = OpenRunningFolder(spool, true);
  if (!folder_.IsOpen()) return false;
  // O_EXCL makes an id already in the folder fail here instead of sharing another run's lock.
  lock_ = OpenIn(folder_.Get(), id + ".lock", O_RDWR | O_CREAT | O_EXCL, 0660);
  if (!lock_.IsOpen()) return false;
  // The kernel drops this lock when the process dies, even killed, which is how DeliverLeftRuns
  // tells a left run from a live one. It can fail if another keeper, looking for left runs, locked
  // the new file first.
  if (::flock(lock_.Get(), LOCK_EX | LOCK_NB) != 0) {
    (void)lock_.Close();
    return false;
  }
  id_ = id;
  return true;
}

// The line is written under a temporary name and renamed over id.json, so a keeper killed at any
// step leaves the former record or the new one, not a torn one.
bool RunningRecord::Replace(const std::string& line) {
  if (!Begun()) return false;
  // One left by an interrupted write is removed first, since O_EXCL would fail on it.
  const std::string temporary = id_ + ".json.new";
  ::unlinkat(folder_.Get(), temporary.c_str(), 0);
  files::FileDescriptor file = OpenIn(folder_.Get(), temporary, O_WRONLY | O_CREAT | O_EXCL, 0660);
  if (!file.IsOpen()) return false;
  // Flushed before the rename, or a crash could leave the final name on a file whose bytes never
  // reached the disk.
  const bool written = WriteAll(file.Get(), line + "\n") && ::fsync(file.Get()) == 0 && file.Close() == 0;
  if (!written || ::renameat(folder_.Get(), temporary.c_str(), folder_.Get(), (id_ + ".json").c_str()) != 0) {
    ::unlinkat(folder_.Get(), temporary.c_str(), 0);
    return false;
  }
  // The rename itself lasts through a power cut only once the folder is flushed; on false here the
  // new record already stands under its name.
  return ::fsync(folder_.Get()) == 0;
}

void RunningRecord::End() {
  if (!Begun()) return;
  // The record before the lock: whoever takes a lock let go of finds no
  // record of a run that ended well.
  ::unlinkat(folder_.Get(), (id_ + ".json").c_str(), 0);
  ::unlinkat(folder_.Get(), (id_ + ".json.new").c_str(), 0);
  ::unlinkat(folder_.Get(), (id_ + ".lock").c_str(), 0);
  (void)lock_.Close();
}

// The files go only after `deliver` returns true, so a refused record waits for the next call. A
// process killed between the two delivers the same line again.
void DeliverLeftRuns(const std::filesystem::path& spool, const std::function<bool(const std::string& line)>& deliver) {
  const files::FileDescriptor folder = OpenRunningFolder(spool, false);
  if (!folder.IsOpen()) return;
  for (const std::string& id : LockNames(folder.Get())) {
    files::FileDescriptor lock = OpenIn(folder.Get(), id + ".lock", O_RDWR | O_NONBLOCK);
    // Held: its keeper still runs.
    if (!lock.IsOpen() || ::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) continue;
    const std::string line = ReadRecord(folder.Get(), id + ".json");
    if (!line.empty() && !deliver(line)) continue;
    ::unlinkat(folder.Get(), (id + ".json").c_str(), 0);
    ::unlinkat(folder.Get(), (id + ".json.new").c_str(), 0);
    ::unlinkat(folder.Get(), (id + ".lock").c_str(), 0);
  }
}

}  // namespace quiz::keeper
