// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/journal_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "files/file_errors.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using files::FileDescriptor;

std::string Reason(int error) { return files::RussianErrorText(error); }

// The same for a folder, which is no file to the one who reads the message.
std::string FolderReason(int error) {
  return error == EACCES || error == EPERM ? "нет доступа к папке" : Reason(error);
}

// The walk down a folder. It holds the descriptor of the folder it is in and
// no other: going down opens a folder below, going up opens ".." and checks
// that it is the folder it came from, so a chain of folders of any depth is
// read whole under any limit of open files and of path length.
class FolderWalk {
 public:
  FolderWalk(JournalsRead& read, std::deque<WalkedFolder>& folders, const std::function<void(FoundJournal)>& take,
             const UnchangedSince& unchanged, const PassOver& passOver)
      : read_(read), folders_(folders), take_(take), unchanged_(unchanged), passOver_(passOver) {}

  void Walk(FileDescriptor root, const struct stat& status, const fs::path& path) {
    std::vector<Level> levels;
    FileDescriptor here = std::move(root);
    read_.foldersRead.insert(IdentityOf(status));
    const WalkedFolder* top = &folders_.emplace_back(WalkedFolder{nullptr, path});
    levels.push_back({IdentityOf(status), top, List(here, top), 0});
    while (!levels.empty()) {
      Level& level = levels.back();
      if (level.next == level.folders.size()) {
        levels.pop_back();
        if (!levels.empty() && !GoUp(here, levels.back())) {
          read_.unreadable.push_back({path, "папку переместили во время чтения: прочитана не вся"});
          return;
        }
        continue;
      }
      const std::string& name = level.folders[level.next++];
      FileDescriptor child(::openat(here.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      struct stat childStatus {};
      if (!child.IsOpen() || ::fstat(child.Get(), &childStatus) != 0) {
        read_.unreadable.push_back({PathOf(level.folder) / name, FolderReason(errno)});
        continue;
      }
      if (!read_.foldersRead.insert(IdentityOf(childStatus)).second) continue;  // read already, by another way
      const WalkedFolder* below = &folders_.emplace_back(WalkedFolder{level.folder, name});
      std::vector<std::string> folders = List(child, below);
      here = std::move(child);
      levels.push_back({IdentityOf(childStatus), below, std::move(folders), 0});
    }
  }

  // A file named on the command line, read whatever its name, or one found
  // in a folder.
  void AddFile(FileDescriptor file, const struct stat& status, const WalkedFolder* folder, const fs::path& name) {
    if (!read_.filesRead.insert(IdentityOf(status)).second) return;  // the same file twice
    take_({.file = std::move(file),
           .inFolder = nullptr,
           .identity = IdentityOf(status),
           .size = static_cast<std::uint64_t>(status.st_size),
           .written = status.st_mtime,
           .folder = folder,
           .name = name});
  }

 private:
  struct Level {
    FileIdentity identity;
    const WalkedFolder* folder;
    std::vector<std::string> folders;  // to go down into, in name order
    std::size_t next;
  };

  // Hands on the folder's journal files, in name order, and gives its
  // folders to go down into.
  std::vector<std::string> List(const FileDescriptor& folder, const WalkedFolder* place) {
    std::vector<std::string> names;
    DIR* listing = nullptr;
    if (const int copy = ::dup(folder.Get()); copy < 0 || (listing = ::fdopendir(copy)) == nullptr) {
      const int error = errno;
      if (copy >= 0) ::close(copy);
      read_.unreadable.push_back({PathOf(place), FolderReason(error)});
      return {};
    }
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
      errno = 0;
    }
    if (errno != 0) read_.unreadable.push_back({PathOf(place), FolderReason(errno) + ": папка прочитана не вся"});
    ::closedir(listing);
    std::ranges::sort(names);
    std::vector<std::string> folders;
    std::shared_ptr<const FileDescriptor> copy;  // of the folder, for the files left to their readers to open
    for (std::string& name : names) {
      if (IsJournalName(name) && PassedOver(passOver_, PathOf(place) / name, read_)) continue;
      struct stat status {};
      if (::fstatat(folder.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (IsJournalName(name)) read_.unreadable.push_back({PathOf(place) / name, Reason(errno)});
        continue;
      }
      if (S_ISDIR(status.st_mode)) {
        // Where a computer's file should be, someone put a folder: named,
        // and searched as any folder is.
        if (IsJournalName(name)) read_.unreadable.push_back({PathOf(place) / name, kFolderInJournalsPlace});
        folders.push_back(std::move(name));
      } else if (IsJournalName(name) && S_ISREG(status.st_mode) && unchanged_ &&
                 unchanged_(PathOf(place) / name, IdentityOf(status), static_cast<std::uint64_t>(status.st_size))) {
        // As it was at the last look, by what the listing's look gave: not
        // opened, which over a share is a round trip a file.
        read_.filesRead.insert(IdentityOf(status));
      } else if (IsJournalName(name) && S_ISREG(status.st_mode) && HandOnUnopened(folder, copy, place, name, status)) {
        // To be opened by its reader.
      } else if (IsJournalName(name)) {
        OpenJournal(folder, place, name, S_ISLNK(status.st_mode));
      } else if (S_ISLNK(status.st_mode) && ::fstatat(folder.Get(), name.c_str(), &status, 0) == 0 &&
                 S_ISDIR(status.st_mode)) {
        // A link may lead anywhere, all of the disk or round in a circle.
        read_.unreadable.push_back({PathOf(place) / name, kFolderLink});
      }
    }
    return folders;
  }

  // A regular file as the folder's look saw it, handed on to be opened by
  // its reader; false where no copy of the folder can be had for it (the
  // limit of open files reached), to be opened here instead.
  bool HandOnUnopened(const FileDescriptor& folder, std::shared_ptr<const FileDescriptor>& copy,
                      const WalkedFolder* place, const std::string& name, const struct stat& status) {
    if (!copy) {
      FileDescriptor made(::dup(folder.Get()));
      if (!made.IsOpen()) return false;
      copy = std::make_shared<const FileDescriptor>(std::move(made));
    }
    if (!read_.filesRead.insert(IdentityOf(status)).second) return true;  // the same file twice
    take_({.file = {},
           .inFolder = copy,
           .identity = IdentityOf(status),
           .size = static_cast<std::uint64_t>(status.st_size),
           .written = status.st_mtime,
           .folder = place,
           .name = name});
    return true;
  }

  void OpenJournal(const FileDescriptor& folder, const WalkedFolder* place, const std::string& name, bool link) {
    // Non-blocking, so that a pipe in a journal's place is refused at once.
    FileDescriptor file(::openat(folder.Get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0) {
      read_.unreadable.push_back({PathOf(place) / name, Reason(errno)});
    } else if (S_ISDIR(status.st_mode)) {
      if (link) read_.unreadable.push_back({PathOf(place) / name, kFolderLink});
    } else if (!S_ISREG(status.st_mode)) {
      read_.unreadable.push_back({PathOf(place) / name, "это не обычный файл"});
    } else {
      AddFile(std::move(file), status, place, name);
    }
  }

  // Up from `here` to the folder of `level`, which must be what ".." is.
  bool GoUp(FileDescriptor& here, const Level& level) {
    FileDescriptor parent(::openat(here.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (!parent.IsOpen() || ::fstat(parent.Get(), &status) != 0 || IdentityOf(status) != level.identity) return false;
    here = std::move(parent);
    return true;
  }

  static constexpr const char* kFolderLink = "ссылка на папку: по ней не читается, укажите саму папку";
  static constexpr const char* kFolderInJournalsPlace = "папка с именем файла журнала";

  JournalsRead& read_;
  std::deque<WalkedFolder>& folders_;  // each where it was made, for the files that name it
  const std::function<void(FoundJournal)>& take_;
  const UnchangedSince& unchanged_;
  const PassOver& passOver_;
};

}  // namespace

void WalkJournals(std::span<const fs::path> paths, JournalsRead& read, std::deque<WalkedFolder>& folders,
                  const std::function<void(FoundJournal)>& take, const UnchangedSince& unchanged,
                  const PassOver& passOver) {
  FolderWalk walk(read, folders, take, unchanged, passOver);
  for (const fs::path& path : paths) {
    FileDescriptor opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!opened.IsOpen() || ::fstat(opened.Get(), &status) != 0) {
      read.unreadable.push_back({path, Reason(errno)});
    } else if (S_ISDIR(status.st_mode)) {
      walk.Walk(std::move(opened), status, path);
    } else if (S_ISREG(status.st_mode)) {
      walk.AddFile(std::move(opened), status, nullptr, path);
    } else {
      read.unreadable.push_back({path, "это не файл и не папка"});
    }
  }
}

std::optional<std::string> OpenFound(FoundJournal& found) {
  if (found.file.IsOpen() || !found.inFolder) return std::nullopt;
  // Non-blocking, so that a pipe put in the file's place since is refused at once.
  found.file =
      FileDescriptor(::openat(found.inFolder->Get(), found.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  const int openError = errno;
  found.inFolder.reset();
  struct stat status {};
  if (!found.file.IsOpen()) return Reason(openError);
  if (::fstat(found.file.Get(), &status) != 0) return Reason(errno);
  if (!S_ISREG(status.st_mode)) {
    found.file = {};
    return "это не обычный файл";
  }
  found.identity = IdentityOf(status);
  found.size = static_cast<std::uint64_t>(status.st_size);
  found.written = status.st_mtime;
  return std::nullopt;
}

std::optional<FileIdentity> IdentityOfPath(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return IdentityOf(status);
}

// Up through every link to the root, by "..", as the system goes up.
std::vector<FileIdentity> FoldersAbove(const fs::path& target) {
  fs::path resolved = target;
  std::error_code error;
  for (int hops = 0; hops < 40 && fs::is_symlink(resolved, error); ++hops) {
    const fs::path named = fs::read_symlink(resolved, error);
    if (error) break;
    resolved = named.is_absolute() ? named : resolved.parent_path() / named;
  }
  fs::path folder = fs::absolute(resolved).parent_path();
  FileDescriptor here;
  for (; !here.IsOpen() && !folder.empty(); folder = folder.parent_path()) {
    here = FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder == folder.parent_path()) break;
  }
  std::vector<FileIdentity> folders;
  struct stat status {};
  while (here.IsOpen() && ::fstat(here.Get(), &status) == 0) {
    folders.push_back(IdentityOf(status));
    FileDescriptor parent(::openat(here.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat above {};
    if (!parent.IsOpen() || ::fstat(parent.Get(), &above) != 0 || IdentityOf(above) == IdentityOf(status)) break;
    here = std::move(parent);
  }
  return folders;
}

}  // namespace quiz::journal
