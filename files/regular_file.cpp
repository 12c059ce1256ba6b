// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>

namespace quiz::files {
namespace {

namespace fs = std::filesystem;

// The kernel's own bound on links followed in one path.
constexpr int kMostLinksFollowed = 40;

// Whether a link in `folder` may have been planted by someone else to turn
// the user's write elsewhere: the link is neither the user's nor root's, and
// someone besides the user may write the folder (its group or others, or
// its owner when that is another user).
bool PlantedByAnother(const struct stat& link, const fs::path& folder) {
  const uid_t user = ::geteuid();
  if (link.st_uid == user || link.st_uid == 0) return false;
  struct stat place {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &place) != 0) return true;
  const bool ownerIsAnother = place.st_uid != user && (place.st_mode & S_IWUSR) != 0;
  return ownerIsAnother || (place.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

void PutInFront(std::deque<fs::path>& ahead, const fs::path& path) {
  const fs::path parts = path.relative_path();
  ahead.insert(ahead.begin(), parts.begin(), parts.end());
}

// One step up from a folder that has no link in it.
fs::path Up(const fs::path& walked) {
  if (walked.empty() || walked.filename() == "..") return walked / "..";
  return walked == walked.root_path() ? walked : walked.parent_path();
}

}  // namespace

fs::path FolderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

FollowedPath FollowLinks(const fs::path& path, bool refuseForeignLinks) {
  std::deque<fs::path> ahead;
  PutInFront(ahead, path);
  fs::path walked = path.root_path();
  int links = 0;
  bool missing = false;
  while (!ahead.empty()) {
    const fs::path part = std::move(ahead.front());
    ahead.pop_front();
    if (part.empty() || part == ".") continue;
    if (missing) {
      walked /= part;
      continue;
    }
    if (part == "..") {
      walked = Up(walked);
      continue;
    }
    fs::path next = walked / part;
    struct stat link {};
    const bool seen = ::lstat(next.c_str(), &link) == 0;
    if (!seen || !S_ISLNK(link.st_mode)) {
      missing = !seen;  // what cannot be looked at is for the open that follows to report
      walked = std::move(next);
      continue;
    }
    if (++links > kMostLinksFollowed) return {path, ELOOP, {}};
    if (refuseForeignLinks && PlantedByAnother(link, walked)) return {path, 0, next};
    std::error_code error;
    const fs::path target = fs::read_symlink(next, error);
    if (error) return {path, error.value(), {}};
    if (target.is_absolute()) walked = target.root_path();
    PutInFront(ahead, target);
  }
  // A path with no link on it stays as the user wrote it, for the messages.
  if (links == 0) return {path, 0, {}};
  return {walked.empty() ? fs::path(".") : walked, 0, {}};
}

fs::path RealKeyPath(const fs::path& key) {
  struct stat link {};
  if (::lstat(key.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return key;
  const FollowedPath followed = FollowLinks(key, false);
  return followed.error == 0 ? followed.path : key;
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    descriptor_ = other.Release();
  }
  return *this;
}

FileDescriptor::~FileDescriptor() { Close(); }

int FileDescriptor::Release() {
  const int descriptor = descriptor_;
  descriptor_ = -1;
  return descriptor;
}

int FileDescriptor::Close() {
  if (descriptor_ < 0) return 0;
  const int result = ::close(Release());
  return result == 0 ? 0 : errno;
}

OpenedForReading OpenRegularFileForReading(const std::filesystem::path& path) {
  OpenedForReading opened;
  // Non-blocking, so that a pipe with no writer opens at once and is then
  // refused by its type instead of holding the window.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file.IsOpen()) {
    opened.error = errno;
    return opened;
  }
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) {
    opened.error = errno;
    return opened;
  }
  if (!S_ISREG(status.st_mode)) {
    opened.notRegular = true;
    return opened;
  }
  // A regular file never blocks; reads go on in the ordinary mode.
  const int flags = ::fcntl(file.Get(), F_GETFL);
  if (flags >= 0) ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);
  opened.size = static_cast<std::size_t>(status.st_size);
  opened.file = std::move(file);
  return opened;
}

int ReadUpTo(const FileDescriptor& file, std::string& into, std::size_t expectedSize, std::size_t limit) {
  // One byte more than expected, so that the end is seen without growing.
  into.resize(std::min(limit, expectedSize + 1));
  std::size_t filled = 0;
  while (filled < limit) {
    if (filled == into.size()) into.resize(std::min(limit, filled * 2));
    const std::size_t wanted = std::min(kReadChunk, into.size() - filled);
    const ssize_t got = ::read(file.Get(), into.data() + filled, wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      into.resize(filled);
      return error;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  into.resize(filled);
  return 0;
}

int ReadWholeRegularFile(const std::filesystem::path& path, std::string& into) {
  OpenedForReading opened = OpenRegularFileForReading(path);
  if (opened.notRegular) return EINVAL;
  if (!opened.Ok()) return opened.error;
  return ReadUpTo(opened.file, into, opened.size, std::string::npos);
}

int WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A write of nothing on a non-empty buffer is a full disk too.
    if (written <= 0) return written == 0 ? ENOSPC : errno;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace quiz::files
