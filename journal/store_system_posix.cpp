// SPDX-License-Identifier: GPL-3.0-or-later
// journal/store_system.h on Linux (store_system_windows.cpp is the Windows
// one), with the earlier version's pending files, which only Linux had.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "files/file_errors.h"
#include "files/printable_text.h"
#include "journal/journal_file.h"
#include "journal/pending_store.h"
#include "journal/store_system.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using files::FileDescriptor;

bool SameFile(int descriptor, const fs::path& path) {
  struct stat held {
  }, named{};
  return ::fstat(descriptor, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// Whether the group that may write a folder is the user's own: the group
// of the user's name that systems with a group for each user give, or the
// group a setgid program runs with (the keeper's), which only that program
// has: no user of a lab is its member.
bool IsOwnGroup(gid_t group) {
  if (group != ::getegid()) return false;
  if (::getegid() != ::getgid()) return true;
  const passwd* user = ::getpwuid(::geteuid());
  const struct group* entry = ::getgrgid(group);
  return user != nullptr && entry != nullptr && std::string_view(entry->gr_name) == user->pw_name;
}

// Why a folder on the store's way lets another user put records in it, or
// nothing: each folder is the user's or root's, and one that others may
// write is sticky (as /tmp), so that what the user made below it stays the
// user's.
std::optional<std::string> OthersCouldWrite(const fs::path& folder, const struct stat& status) {
  if (status.st_uid != ::geteuid() && status.st_uid != 0) {
    return "папка «" + files::PrintableText(folder.string()) + "» принадлежит другому пользователю";
  }
  const bool groupWrites = (status.st_mode & S_IWGRP) != 0 && !IsOwnGroup(status.st_gid);
  if ((groupWrites || (status.st_mode & S_IWOTH) != 0) && (status.st_mode & S_ISVTX) == 0) {
    return "в папку «" + files::PrintableText(folder.string()) + "» могут писать другие пользователи";
  }
  return std::nullopt;
}

// Writes a file whole and syncs it; the errno of a failure, or 0.
[[nodiscard]] int WriteSyncedFile(const fs::path& file, std::string_view bytes, bool reuse) {
  FileDescriptor out(
      ::open(file.c_str(), O_WRONLY | O_CREAT | (reuse ? O_TRUNC : O_EXCL) | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.IsOpen()) return errno;
  if (const int error = files::WriteAll(out.Get(), bytes)) return error;
  if (::fsync(out.Get()) != 0) return errno;
  return out.Close();
}

}  // namespace

Lock TakeLock(const fs::path& path, bool create, Wait wait, LockMode mode) {
  for (int tries = 0; tries < 100; ++tries) {
    Lock lock;
    lock.handle = FileDescriptor(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0600));
    if (!lock.handle.IsOpen()) return {{}, false, errno};
    const int how = (mode == LockMode::kShared ? LOCK_SH : LOCK_EX) | (wait == Wait::kNo ? LOCK_NB : 0);
    int locked = 0;
    do {
      locked = ::flock(lock.handle.Get(), how);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) return errno == EWOULDBLOCK ? Lock{{}, true, 0} : Lock{{}, false, errno};
    if (SameFile(lock.handle.Get(), path)) return lock;
    if (!create) return {{}, false, ENOENT};
  }
  return {{}, true, 0};
}

int PlaceWhole(const fs::path& temporary, const fs::path& into, std::string_view bytes, bool reuseTemporary) {
  if (const int error = WriteSyncedFile(temporary, bytes, reuseTemporary)) {
    ::unlink(temporary.c_str());
    return error;
  }
  if (::rename(temporary.c_str(), into.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return error;
  }
  SyncFolder(into.parent_path());
  return 0;
}

bool MoveEntry(const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

bool RemoveEntry(const fs::path& path) { return ::unlink(path.c_str()) == 0; }

void SyncFolder(const fs::path& folder) {
  const FileDescriptor handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle.IsOpen()) ::fsync(handle.Get());
}

// The store is where no other user can plant a record for it to deliver
// in this user's name: every folder from the root down to it, links
// followed as the kernel follows them (and one another user may have
// planted refused), passes OthersCouldWrite.
std::optional<std::string> StoreProblem(const fs::path& root) {
  const files::WalkedPath walked = files::WalkPath(root, true);
  if (!walked.foreignLink.empty()) {
    return "на пути к папке записей этого компьютера ссылка другого пользователя «" +
           files::PrintableText(walked.foreignLink.string()) + "»";
  }
  if (walked.error != 0) return files::RussianErrorText(walked.error);
  for (fs::path folder = walked.path;; folder = folder.parent_path()) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) return files::RussianErrorText(errno);
    if (std::optional<std::string> problem = OthersCouldWrite(folder, status)) return problem;
    if (folder == folder.root_path() || !folder.has_parent_path()) return std::nullopt;
  }
}

std::uint64_t ThisUser() { return ::geteuid(); }

fs::path ThisProgram() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self;
}

const char* const kLocalJournalFolderAsWritten = "~/.local/share/training-exam/journal";
const char* const kLocalFolderVariables = "HOME или XDG_DATA_HOME";

fs::path LocalJournalFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // No shared folder in its place: /tmp is one another user can prepare.
  if (data != nullptr && *data == '/') return fs::path(data) / "training-exam" / "journal";
  if (home != nullptr && *home == '/') return fs::path(home) / ".local/share" / "training-exam" / "journal";
  return {};
}

void PendingStore::AdoptEarlierPending() const {
  if (root_.empty()) return;
  std::error_code error;
  for (fs::directory_iterator entry(root_.parent_path(), error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().extension() != ".jsonl") continue;
    // Locked as the earlier version locked it while it appended or brought
    // it over; a link or anything but a file is left alone.
    const FileDescriptor file(::open(entry->path().c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    if (::flock(file.Get(), LOCK_EX) != 0) continue;
    std::string lines;
    if (files::ReadUpTo(file, lines, static_cast<std::size_t>(status.st_size), std::string::npos) != 0) continue;
    bool allKept = true;
    std::size_t start = 0;
    for (std::size_t end = lines.find('\n'); end != std::string::npos; start = end + 1, end = lines.find('\n', start)) {
      const std::string_view line = std::string_view(lines).substr(start, end + 1 - start);
      if (line.find_first_not_of(" \t\r\n") == std::string_view::npos) continue;
      allKept = Keep(line).name.empty() ? false : allKept;
    }
    // A torn last line was never a record; what was kept is on disk, synced.
    if (allKept && ::ftruncate(file.Get(), 0) == 0) ::unlink(entry->path().c_str());
  }
}

}  // namespace quiz::journal
