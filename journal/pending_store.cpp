// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/pending_store.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "files/digest.h"
#include "files/file_errors.h"
#include "files/printable_text.h"
#include "files/regular_file.h"
#include "journal/identity.h"
#include "journal/writer_file.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;

// The folder as typed, made absolute and without "." or ".." or a trailing
// "/", so that one folder named two ways has one store. Nothing is looked
// up: the folder may be a share that hangs. Nothing when the digest failed.
std::optional<std::string> DestinationKey(const fs::path& destination) {
  std::error_code error;
  fs::path absolute = fs::absolute(destination, error);
  if (error) absolute = destination;
  absolute = absolute.lexically_normal();
  if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path()) {
    absolute = absolute.parent_path();
  }
  const std::optional<std::string> digest = files::Sha256Hex({absolute.native()});
  if (!digest) return std::nullopt;
  return digest->substr(0, 32);
}

// The store's folder, or none when it cannot be named (no folder of this
// computer's own, or no digest).
fs::path RootOf(const fs::path& localFolder, const fs::path& destination) {
  if (!localFolder.is_absolute()) return {};
  const std::optional<std::string> key = DestinationKey(destination);
  return key ? localFolder / "pending" / *key : fs::path();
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

// Writes a new file whole and syncs it; the errno of a failure, or 0.
[[nodiscard]] int WriteNewFile(const fs::path& file, std::string_view bytes) {
  files::FileDescriptor out(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.IsOpen()) return errno;
  if (const int error = files::WriteAll(out.Get(), bytes)) return error;
  if (::fsync(out.Get()) != 0) return errno;
  return out.Close();
}

// Writes `bytes` under `name` in `into`, whole or not at all: in tmp/
// first, synced, then renamed.
[[nodiscard]] int PlaceWhole(const fs::path& tmp, const fs::path& into, std::string_view bytes) {
  if (const int error = WriteNewFile(tmp, bytes)) {
    ::unlink(tmp.c_str());
    return error;
  }
  if (::rename(tmp.c_str(), into.c_str()) != 0) {
    const int error = errno;
    ::unlink(tmp.c_str());
    return error;
  }
  SyncFolder(into.parent_path());
  return 0;
}

// A record as Keep() writes it: one line, ended, that names its id.
bool IsWholeRecord(std::string_view bytes) {
  if (bytes.empty() || bytes.back() != '\n' || bytes.find('\n') != bytes.size() - 1) return false;
  return IdOf(bytes.substr(0, bytes.size() - 1)).has_value();
}

}  // namespace

void SyncFolder(const fs::path& folder) {
  const files::FileDescriptor handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle.IsOpen()) ::fsync(handle.Get());
}

PendingStore::PendingStore(const fs::path& localFolder, const fs::path& destination)
    : root_(RootOf(localFolder, destination)), localFolder_(localFolder), destination_(destination) {}

std::optional<std::string> PendingStore::Make() const {
  if (root_.empty() && !localFolder_.is_absolute()) {
    return "не задана домашняя папка (HOME или XDG_DATA_HOME): записи негде сохранить на этом компьютере";
  }
  if (root_.empty()) return "не вычислить имя папки для записей этого компьютера (SHA-256)";
  for (const fs::path& folder : {root_ / "tmp", New(), Delivering()}) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return files::RussianErrorText(error.value());
  }
  if (std::optional<std::string> problem = StoreProblem(root_)) {
    return *problem + ": записи этого компьютера там не хранятся";
  }
  return std::nullopt;
}

PendingStore::Kept PendingStore::Keep(std::string_view line) const {
  if (std::optional<std::string> failed = Make()) return {{}, *failed};
  // Held while the record is in tmp/, so that no sweep takes it for a leftover.
  const files::FileDescriptor keeping(::open(KeepLock().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!keeping.IsOpen() || ::flock(keeping.Get(), LOCK_SH) != 0) return {{}, files::RussianErrorText(errno)};
  // Named by the time it was kept, so that records are delivered in order.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  char stamp[24];
  std::snprintf(stamp, sizeof stamp, "%020lld.",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
  const std::string name = stamp + NewRecordId();
  if (const int error = PlaceWhole(root_ / "tmp" / name, New() / name, line)) {
    return {{}, files::RussianErrorText(error)};
  }
  // The folder the store is for, once, for a person who opens it.
  std::error_code error;
  if (!fs::exists(root_ / "folder", error)) {
    // Only for a person who looks: the record is kept without it.
    static_cast<void>(PlaceWhole(root_ / "tmp" / (name + ".folder"), root_ / "folder", destination_.native() + "\n"));
  }
  return {name, {}};
}

std::vector<std::string> PendingStore::Names(const fs::path& folder) const {
  std::vector<std::string> names;
  if (root_.empty()) return names;  // a store that has no folder holds nothing
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    names.push_back(entry->path().filename().native());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<fs::path> PendingStore::Locate(const std::string& name) const {
  if (root_.empty()) return std::nullopt;
  std::error_code error;
  if (fs::exists(New() / name, error)) return New() / name;
  if (fs::exists(Damaged() / name, error)) return Damaged() / name;
  for (const std::string& writer : Names(Delivering())) {
    if (fs::exists(Delivering() / writer / name, error)) return Delivering() / writer / name;
  }
  return std::nullopt;
}

void PendingStore::AdoptEarlierPending() const {
  if (root_.empty()) return;
  std::error_code error;
  for (fs::directory_iterator entry(root_.parent_path(), error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().extension() != ".jsonl") continue;
    // Locked as the earlier version locked it while it appended or brought
    // it over; a link or anything but a file is left alone.
    const files::FileDescriptor file(
        ::open(entry->path().c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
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

std::size_t PendingStore::CountWaiting() const {
  std::size_t count = Names(New()).size();
  std::error_code error;
  for (const std::string& writer : Names(Delivering())) {
    if (fs::is_directory(Delivering() / writer, error)) count += Names(Delivering() / writer).size();
  }
  return count;
}

PendingStore::Swept PendingStore::SweepTmp() const {
  Swept swept;
  if (root_.empty()) return swept;
  const files::FileDescriptor keeping(::open(KeepLock().c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (!keeping.IsOpen() || ::flock(keeping.Get(), LOCK_EX | LOCK_NB) != 0) return swept;
  const fs::path tmp = root_ / "tmp";
  for (const std::string& name : Names(tmp)) {
    std::string bytes;
    const bool read = files::ReadWholeRegularFile(tmp / name, bytes) == 0;
    if (read && !name.ends_with(".folder") && IsWholeRecord(bytes) &&
        ::rename((tmp / name).c_str(), (New() / name).c_str()) == 0) {
      ++swept.kept;
    } else if (::unlink((tmp / name).c_str()) == 0 && !name.ends_with(".folder")) {
      ++swept.torn;
    }
  }
  if (swept.kept > 0) SyncFolder(New());
  if (swept.torn > 0) {
    std::string before;
    std::size_t total = swept.torn;
    if (files::ReadWholeRegularFile(root_ / "torn", before) == 0) total += std::strtoull(before.c_str(), nullptr, 10);
    static_cast<void>(PlaceWhole(tmp / "torn.new", root_ / "torn", std::to_string(total) + "\n"));
  }
  return swept;
}

}  // namespace quiz::journal
