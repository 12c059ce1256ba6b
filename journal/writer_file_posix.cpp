// SPDX-License-Identifier: GPL-3.0-or-later
// journal/writer_file.h on Linux (writer_file_windows.cpp is the Windows
// one): the journal folder and the writer's file opened, read and written
// through descriptors, each file opened in the folder's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_errors.h"
#include "files/printable_text.h"
#include "journal/writer_file.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using files::FileDescriptor;

std::string Reason(int error) { return files::RussianErrorText(error); }

std::string Quoted(const fs::path& path) { return "«" + files::PrintableText(path.string()) + "»"; }

// A folder of another user where the journal folder should be, in a folder
// whose mode lets others make entries: it may have been put there in place
// of the class's folder, as a link may.
bool PlantedFolder(const struct stat& folder, const FileDescriptor& parent) {
  if (folder.st_uid == ::geteuid() || folder.st_uid == 0) return false;
  struct stat place {};
  return ::fstat(parent.Get(), &place) != 0 || (place.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// What stands in a writer's place when it is not the file the writer left.
const char* OddEntry(int error) {
  switch (error) {
    case ELOOP:
      return "на месте файла журнала стоит символьная ссылка";
    case EISDIR:
      return "на месте файла журнала стоит папка";
    case EACCES:
    case EPERM:
      return "файл журнала на месте этого писателя чужой: нет доступа к нему";
    case ENXIO:
    case ETXTBSY:
      return "на месте файла журнала не обычный файл";
    default:
      return nullptr;
  }
}

// Writes all of bytes at `at`: the one writer of a file knows where its end
// is, and a share's emulation of O_APPEND is not relied on.
int WriteAllAt(int descriptor, std::string_view bytes, off_t at) {
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(descriptor, bytes.data(), bytes.size(), at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written == 0 ? ENOSPC : errno;
    bytes.remove_prefix(static_cast<std::size_t>(written));
    at += written;
  }
  return 0;
}

// Opened for reading and writing, which never waits on a pipe.
FileDescriptor OpenAt(const FileDescriptor& folder, const std::string& name, int flags) {
  return FileDescriptor(::openat(folder.Get(), name.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | flags, 0644));
}

OpenedJournal Judged(FileDescriptor file, const LeftAs& left, bool cutShort) {
  OpenedJournal opened;
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) {
    opened.error = errno;
  } else if ((opened.odd = OddFile(
                  {S_ISREG(status.st_mode), status.st_nlink, status.st_uid, static_cast<std::uint64_t>(status.st_size)},
                  left, cutShort)) == nullptr) {
    opened.file = std::move(file);
  }
  return opened;
}

}  // namespace

OpenedFolder OpenJournalFolder(const fs::path& folder) {
  const files::WalkedPath walked = files::WalkPath(folder, true);
  if (!walked.foreignLink.empty()) {
    return {{},
            {},
            "ссылка принадлежит другому пользователю: " + Quoted(walked.foreignLink) +
                " стоит на пути к папке журнала, в папке, куда пишут и другие, и записи по ней могли бы попасть "
                "в чужую папку"};
  }
  if (walked.error != 0) return {{}, {}, Reason(walked.error)};
  if (walked.stopError != 0) return {{}, {}, Reason(walked.stopError)};
  const std::string& name = walked.rest.front();
  FileDescriptor opened(::openat(walked.folder.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!opened.IsOpen() || ::fstat(opened.Get(), &status) != 0) {
    return {{}, {}, errno == ENOTDIR ? Quoted(walked.path) + " — это не папка" : Reason(errno)};
  }
  if (name != "." && PlantedFolder(status, walked.folder)) {
    return {{},
            {},
            "папка журнала " + Quoted(walked.path) +
                " принадлежит другому пользователю и стоит в папке, куда пишут и другие: её могли подставить"};
  }
  return {std::move(opened), walked.path, std::nullopt};
}

OpenedJournal OpenWriterFile(const OpenedFolder& folder, const std::string& name, const LeftAs& left, bool cutShort) {
  FileDescriptor file = OpenAt(folder.folder, name, 0);
  if (file.IsOpen()) return Judged(std::move(file), left, cutShort);
  OpenedJournal opened;
  opened.error = errno;
  opened.odd = OddEntry(errno);
  // Gone after the writer wrote it (moved away, deleted): a new writer
  // starts a new file rather than one of the same name beside the old.
  if (opened.error == ENOENT && left.known && left.size > 0) opened.odd = "файл журнала этого писателя исчез";
  return opened;
}

OpenedJournal MakeWriterFile(const OpenedFolder& folder, const std::string& name) {
  FileDescriptor file = OpenAt(folder.folder, name, O_CREAT | O_EXCL);
  if (file.IsOpen()) return Judged(std::move(file), {}, false);
  OpenedJournal opened;
  opened.error = errno;
  opened.odd = errno == EEXIST ? "на месте нового файла журнала уже что-то стоит" : OddEntry(errno);
  return opened;
}

int SizeAndOwner(const FileDescriptor& file, std::uint64_t& size, std::uint64_t& owner) {
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) return errno;
  size = static_cast<std::uint64_t>(status.st_size);
  owner = status.st_uid;
  return 0;
}

bool CutFile(const FileDescriptor& file, std::uint64_t length) {
  return ::ftruncate(file.Get(), static_cast<off_t>(length)) == 0;
}

int WriteFileAt(const FileDescriptor& file, std::string_view bytes, std::uint64_t at) {
  return WriteAllAt(file.Get(), bytes, static_cast<off_t>(at));
}

int SyncFile(const FileDescriptor& file) { return ::fsync(file.Get()) == 0 ? 0 : errno; }

}  // namespace quiz::journal
