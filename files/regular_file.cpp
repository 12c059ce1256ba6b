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

// Whether someone besides the user may write the folder: its group or
// others, or its owner when that is another user.
bool OthersMayWrite(const struct stat& folder) {
  const bool ownerIsAnother = folder.st_uid != ::geteuid() && (folder.st_mode & S_IWUSR) != 0;
  return ownerIsAnother || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The parts of a path still to walk, first in front. "." and empty parts
// say nothing on the way; at the end of the path as written they say that
// the path names a folder, which the name "." stands for.
void PutInFront(std::deque<std::string>& ahead, const fs::path& path, bool wholePath) {
  std::vector<std::string> parts;
  for (const fs::path& part : path.relative_path()) {
    if (!part.empty() && part != ".") parts.push_back(part.string());
  }
  const std::string last = path.empty() ? std::string() : (--path.end())->string();
  const bool namesAFolder = path.has_root_path() && !path.has_relative_path();
  if (wholePath && (last.empty() || last == "." || last == ".." || namesAFolder) && !path.empty()) {
    parts.emplace_back(".");
  }
  ahead.insert(ahead.begin(), parts.begin(), parts.end());
}

// One step up from a folder that has no link in it.
fs::path Up(const fs::path& walked) {
  if (walked.empty() || walked.filename() == "..") return walked / "..";
  return walked == walked.root_path() ? walked : walked.parent_path();
}

// A part opened without following it: a folder as a folder (which mounts
// an automounted one), anything else as itself.
FileDescriptor OpenPart(int folder, const std::string& part) {
  FileDescriptor opened(::openat(folder, part.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
  if (opened.IsOpen() || (errno != ENOTDIR && errno != ELOOP)) return opened;
  return FileDescriptor(::openat(folder, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

// What the opened link says, or an errno.
[[nodiscard]] int ReadLink(const FileDescriptor& link, std::string& target) {
  for (std::size_t size = 256;; size *= 2) {
    target.resize(size);
    const ssize_t got = ::readlinkat(link.Get(), "", target.data(), size);
    if (got < 0) return errno;
    if (static_cast<std::size_t>(got) < size) {
      target.resize(static_cast<std::size_t>(got));
      return 0;
    }
  }
}

// A walk that stops at `part`: it and what lies ahead are the rest.
void StopAt(WalkedPath& result, int error, std::string part, const std::deque<std::string>& ahead) {
  result.stopError = error;
  result.rest.push_back(std::move(part));
  result.rest.insert(result.rest.end(), ahead.begin(), ahead.end());
}

// The walk's result once it ends in `folder`, named `walked`.
WalkedPath Finished(WalkedPath result, FileDescriptor folder, fs::path walked, bool linksFollowed,
                    const fs::path& written) {
  if (result.rest.empty()) result.rest.emplace_back(".");
  if (result.rest.size() == 1) result.stopError = 0;
  result.folder = std::move(folder);
  if (!linksFollowed) {
    result.path = written;  // a path with no link on it stays as the user wrote it, for the messages
    return result;
  }
  for (const std::string& part : result.rest) {
    if (part != ".") walked /= part;
  }
  result.path = walked.empty() ? fs::path(".") : walked;
  return result;
}

// The walk itself: from `folder` (named `walked`) along `ahead`.
WalkedPath Walk(FileDescriptor folder, fs::path walked, std::deque<std::string> ahead, const fs::path& written,
                bool refuseForeignLinks) {
  WalkedPath result;
  int links = 0;
  while (!ahead.empty()) {
    std::string part = std::move(ahead.front());
    ahead.pop_front();
    const bool last = ahead.empty();
    if (part == "." && last) break;
    FileDescriptor opened = part == ".."
                                ? FileDescriptor(::openat(folder.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC))
                                : OpenPart(folder.Get(), part);
    struct stat seen {};
    if (opened.IsOpen() && part == "..") {
      folder = std::move(opened);
      walked = Up(walked);
      if (last) break;
      continue;
    }
    if (!opened.IsOpen() || ::fstat(opened.Get(), &seen) != 0) {
      // What cannot be looked at is for the open that follows to report.
      StopAt(result, errno, std::move(part), ahead);
      break;
    }
    if (S_ISLNK(seen.st_mode)) {
      if (++links > kMostLinksFollowed) return {{}, {}, 0, written, ELOOP, {}};
      if (refuseForeignLinks && PlantedByAnother(seen, folder.Get())) return {{}, {}, 0, written, 0, walked / part};
      std::string target;
      if (const int error = ReadLink(opened, target); error != 0) return {{}, {}, 0, written, error, {}};
      const fs::path targetPath(target);
      if (targetPath.is_absolute()) {
        folder = FileDescriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        walked = targetPath.root_path();
      }
      PutInFront(ahead, targetPath, false);
      if (ahead.empty()) ahead.emplace_back(".");  // a link to "/" or to "."
      continue;
    }
    if (last) {
      result.rest.push_back(std::move(part));
      break;
    }
    if (!S_ISDIR(seen.st_mode)) {
      StopAt(result, ENOTDIR, std::move(part), ahead);
      break;
    }
    folder = std::move(opened);
    walked /= part;
  }
  return Finished(std::move(result), std::move(folder), std::move(walked), links != 0, written);
}

}  // namespace

bool PlantedByAnother(const struct stat& link, int folder) {
  const uid_t user = ::geteuid();
  if (link.st_uid == user || link.st_uid == 0) return false;
  struct stat place {};
  return ::fstat(folder, &place) != 0 || OthersMayWrite(place);
}

WalkedPath WalkPath(const fs::path& path, bool refuseForeignLinks) {
  const char* start = path.is_absolute() ? "/" : ".";
  FileDescriptor folder(::open(start, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.IsOpen()) return {{}, {}, 0, path, errno, {}};
  std::deque<std::string> ahead;
  PutInFront(ahead, path, true);
  return Walk(std::move(folder), path.root_path(), std::move(ahead), path, refuseForeignLinks);
}

WalkedPath WalkPathFrom(const FileDescriptor& folder, const fs::path& folderPath, const fs::path& relative,
                        bool refuseForeignLinks) {
  FileDescriptor start(::openat(folder.Get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!start.IsOpen()) return {{}, {}, 0, folderPath / relative, errno, {}};
  std::deque<std::string> ahead;
  PutInFront(ahead, relative, true);
  return Walk(std::move(start), folderPath, std::move(ahead), folderPath / relative, refuseForeignLinks);
}

FollowedPath FollowLinks(const fs::path& path, bool refuseForeignLinks) {
  WalkedPath walked = WalkPath(path, refuseForeignLinks);
  if (!walked.Ok()) return {path, walked.error, std::move(walked.foreignLink)};
  return {std::move(walked.path), 0, {}};
}

bool IsLink(const fs::path& path) {
  struct stat link {};
  return ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
}

fs::path RealKeyPath(const fs::path& key) {
  if (!IsLink(key)) return key;
  const FollowedPath followed = FollowLinks(key, false);
  return followed.error == 0 ? followed.path : key;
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

[[nodiscard]] int ReadAt(const FileDescriptor& file, std::uint64_t offset, std::span<char> into, std::size_t& got) {
  got = 0;
  while (got < into.size()) {
    const std::size_t wanted = std::min(kReadChunk, into.size() - got);
    const ssize_t read = ::pread(file.Get(), into.data() + got, wanted, static_cast<off_t>(offset + got));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return errno;
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  return 0;
}

int MakePrivateTemporaryFolder(const std::string& prefix, fs::path& made) {
  std::string folder = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (::mkdtemp(folder.data()) == nullptr) return errno;
  made = folder;
  return 0;
}

}  // namespace quiz::files
