// SPDX-License-Identifier: GPL-3.0-or-later
// The walk over journal paths on Windows: the same order and the same
// messages as journal_walk.cpp, with folders listed by the system and each
// file or folder known by its volume and file index, as a device and an
// inode know it on Linux. A folder is held by its path (with \\?\, which
// has no length limit), not open, so one moved during the walk is read
// where it now stands rather than refused; a link (a reparse point) to a
// folder is refused as on Linux, one to a file followed.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "files/file_errors.h"
#include "files/win32_system.h"
#include "journal/journal_walk.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
namespace win32 = files::win32;
using files::FileDescriptor;

std::string Reason(int error) { return files::RussianErrorText(error); }

std::string FolderReason(int error) {
  return error == EACCES || error == EPERM ? "нет доступа к папке" : Reason(error);
}

std::string Utf8Name(const fs::path& name) {
  const std::u8string text = name.u8string();
  return {reinterpret_cast<const char*>(text.data()), text.size()};
}

constexpr const char* kFolderLink = "ссылка на папку: по ней не читается, укажите саму папку";
constexpr const char* kFolderInJournalsPlace = "папка с именем файла журнала";

FileIdentity IdentityOf(const win32::FileFacts& facts) { return {facts.volume, facts.index}; }

// A file or folder open for a look at it, followed where it is a link.
struct Opened {
  win32::Handle handle;
  win32::FileFacts facts;
  int error = 0;
  bool disk = true;
};

Opened Open(const fs::path& path) {
  Opened opened;
  opened.handle = win32::OpenShared(path, GENERIC_READ, OPEN_EXISTING);
  if (!opened.handle.IsOpen()) {
    opened.error = win32::LastErrno();
  } else if (::GetFileType(opened.handle.Get()) != FILE_TYPE_DISK) {
    opened.disk = false;
  } else {
    opened.error = win32::FactsOf(opened.handle.Get(), opened.facts);
  }
  return opened;
}

bool IsReparsePoint(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(win32::SystemPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

class FolderWalk {
 public:
  FolderWalk(JournalsRead& read, std::deque<WalkedFolder>& folders, const std::function<void(FoundJournal)>& take,
             const UnchangedSince& unchanged, const PassOver& passOver)
      : read_(read), folders_(folders), take_(take), unchanged_(unchanged), passOver_(passOver) {}

  void Walk(const Opened& root, const fs::path& path) {
    read_.foldersRead.insert(IdentityOf(root.facts));
    const WalkedFolder* top = &folders_.emplace_back(WalkedFolder{nullptr, path});
    std::vector<Level> levels;
    levels.push_back({top, path, List(path, top), 0});
    while (!levels.empty()) {
      Level& level = levels.back();
      if (level.next == level.folders.size()) {
        levels.pop_back();
        continue;
      }
      const fs::path name = level.folders[level.next++];
      const fs::path whole = level.path / name;
      const Opened child = Open(whole);
      if (!child.handle.IsOpen() || child.error != 0) {
        read_.unreadable.push_back({PathOf(level.folder) / name, FolderReason(child.error)});
        continue;
      }
      if (!read_.foldersRead.insert(IdentityOf(child.facts)).second) continue;  // read already, by another way
      const WalkedFolder* below = &folders_.emplace_back(WalkedFolder{level.folder, name});
      std::vector<fs::path> folders = List(whole, below);
      levels.push_back({below, whole, std::move(folders), 0});
    }
  }

  void AddFile(Opened opened, const WalkedFolder* folder, const fs::path& name) {
    if (!read_.filesRead.insert(IdentityOf(opened.facts)).second) return;  // the same file twice
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(opened.handle.Get()), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
      read_.unreadable.push_back({folder ? PathOf(folder) / name : name, Reason(EMFILE)});
      return;
    }
    opened.handle.Release();  // the descriptor owns it now
    take_({.file = FileDescriptor(descriptor),
           .inFolder = nullptr,
           .identity = IdentityOf(opened.facts),
           .size = opened.facts.size,
           .written = 0,  // not asked of Windows: no file counts as long unwritten
           .folder = folder,
           .name = name});
  }

 private:
  struct Level {
    const WalkedFolder* folder;
    fs::path path;
    std::vector<fs::path> folders;  // to go down into, in name order
    std::size_t next;
  };

  // Hands on the folder's journal files, in the order of their UTF-8 names
  // as Linux sorts them, and gives its folders to go down into.
  std::vector<fs::path> List(const fs::path& path, const WalkedFolder* place) {
    std::vector<fs::path> names;
    std::error_code error;
    for (fs::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error)) {
      names.push_back(entry->path().filename());
    }
    if (error) {
      const std::string reason = FolderReason(error.value());
      read_.unreadable.push_back({PathOf(place), names.empty() ? reason : reason + ": папка прочитана не вся"});
    }
    std::ranges::sort(names, {}, [](const fs::path& name) { return name.u8string(); });
    std::vector<fs::path> folders;
    for (fs::path& name : names) Sort(path, place, std::move(name), folders);
    return folders;
  }

  void Sort(const fs::path& path, const WalkedFolder* place, fs::path name, std::vector<fs::path>& folders) {
    const bool journal = IsJournalName(Utf8Name(name));
    if (journal && PassedOver(passOver_, PathOf(place) / name, read_)) return;
    const bool link = IsReparsePoint(path / name);
    Opened opened = Open(path / name);
    if (!opened.handle.IsOpen() || opened.error != 0) {
      if (journal) read_.unreadable.push_back({PathOf(place) / name, Reason(opened.error)});
    } else if (!opened.disk) {
      if (journal) read_.unreadable.push_back({PathOf(place) / name, "это не обычный файл"});
    } else if (opened.facts.Folder() && link) {
      // A link may lead anywhere, all of the disk or round in a circle.
      read_.unreadable.push_back({PathOf(place) / name, kFolderLink});
    } else if (opened.facts.Folder()) {
      if (journal) read_.unreadable.push_back({PathOf(place) / name, kFolderInJournalsPlace});
      folders.push_back(std::move(name));
    } else if (journal && !Unchanged(place, name, opened.facts)) {
      AddFile(std::move(opened), place, name);
    }
  }

  // Windows tells a file's index only through a handle: the look opens the
  // file, but one unchanged since the last look is read no further.
  bool Unchanged(const WalkedFolder* place, const fs::path& name, const win32::FileFacts& facts) const {
    return unchanged_ && unchanged_(PathOf(place) / name, IdentityOf(facts), facts.size);
  }

  JournalsRead& read_;
  std::deque<WalkedFolder>& folders_;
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
    Opened opened = Open(path);
    if (!opened.handle.IsOpen() || opened.error != 0) {
      read.unreadable.push_back({path, Reason(opened.error)});
    } else if (!opened.disk) {
      read.unreadable.push_back({path, "это не файл и не папка"});
    } else if (opened.facts.Folder()) {
      walk.Walk(opened, path);
    } else {
      walk.AddFile(std::move(opened), nullptr, path);
    }
  }
}

// Every journal this walk hands on is open already.
std::optional<std::string> OpenFound(FoundJournal&) { return std::nullopt; }

std::optional<FileIdentity> IdentityOfPath(const fs::path& path) {
  const Opened opened = Open(path);
  if (!opened.handle.IsOpen() || opened.error != 0 || !opened.disk) return std::nullopt;
  return IdentityOf(opened.facts);
}

// The folders of the path's existing part, links followed by the system
// (weakly_canonical), up to the drive or the share.
std::vector<FileIdentity> FoldersAbove(const fs::path& target) {
  std::error_code error;
  fs::path folder = fs::weakly_canonical(fs::absolute(target, error), error).parent_path();
  std::vector<FileIdentity> folders;
  for (; !folder.empty(); folder = folder.parent_path()) {
    if (const std::optional<FileIdentity> identity = IdentityOfPath(folder)) folders.push_back(*identity);
    if (folder == folder.parent_path()) break;
  }
  return folders;
}

}  // namespace quiz::journal
