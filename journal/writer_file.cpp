// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/writer_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <nlohmann/json.hpp>

#include "files/file_errors.h"
#include "files/printable_text.h"
#include "journal/pending_store.h"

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

// Whether an open file is what the writer left in its place.
const char* OddFile(const struct stat& status, const LeftAs& left, bool cutShort) {
  if (!S_ISREG(status.st_mode)) return "на месте файла журнала не обычный файл";
  // A second name is a hard link another may have made to a file of theirs.
  if (status.st_nlink > 1) return "у файла журнала есть другие имена (жёсткие ссылки)";
  if (!left.known) return nullptr;
  if (left.size == 0 && !cutShort) return "на месте файла журнала, который этот писатель ещё не создавал, стоит файл";
  if (status.st_uid != left.owner) return "файл журнала этого писателя заменён файлом другого владельца";
  const auto size = static_cast<std::uint64_t>(status.st_size);
  // A delivery cut short may have written more than it noted.
  if (cutShort ? size < left.size : size != left.size) return "файл журнала этого писателя изменён не им";
  return nullptr;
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
  } else if ((opened.odd = OddFile(status, left, cutShort)) == nullptr) {
    opened.file = std::move(file);
  }
  return opened;
}

}  // namespace

OpenedFolder OpenJournalFolder(const fs::path& folder) {
  const files::WalkedPath walked = files::WalkPath(folder, true);
  if (!walked.foreignLink.empty()) {
    return {{},
            "ссылка принадлежит другому пользователю: " + Quoted(walked.foreignLink) +
                " стоит на пути к папке журнала, в папке, куда пишут и другие, и записи по ней могли бы попасть "
                "в чужую папку"};
  }
  if (walked.error != 0) return {{}, Reason(walked.error)};
  if (walked.stopError != 0) return {{}, Reason(walked.stopError)};
  const std::string& name = walked.rest.front();
  FileDescriptor opened(::openat(walked.folder.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!opened.IsOpen() || ::fstat(opened.Get(), &status) != 0) {
    return {{}, errno == ENOTDIR ? Quoted(walked.path) + " — это не папка" : Reason(errno)};
  }
  if (name != "." && PlantedFolder(status, walked.folder)) {
    return {{},
            "папка журнала " + Quoted(walked.path) +
                " принадлежит другому пользователю и стоит в папке, куда пишут и другие: её могли подставить"};
  }
  return {std::move(opened), std::nullopt};
}

LeftAs ReadLeftAs(const fs::path& path) {
  std::string text;
  if (files::ReadWholeRegularFile(path, text) != 0) return {};
  LeftAs left;
  unsigned long long owner = 0;
  const char* end = text.data() + text.size();
  const std::from_chars_result size = std::from_chars(text.data(), end, left.size);
  if (size.ec != std::errc() || size.ptr == end || *size.ptr != ' ') return {};
  if (std::from_chars(size.ptr + 1, end, owner).ec != std::errc()) return {};
  left.owner = static_cast<uid_t>(owner);
  left.known = true;
  return left;
}

namespace {

// A note of this computer's store, written whole or not at all.
[[nodiscard]] bool KeepNote(const fs::path& path, const std::string& text) {
  const fs::path temporary = path.native() + ".new";
  FileDescriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  const bool written = out.IsOpen() && files::WriteAll(out.Get(), text) == 0 && ::fsync(out.Get()) == 0 &&
                       out.Close() == 0 && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!written) ::unlink(temporary.c_str());
  return written;
}

}  // namespace

bool KeepLeftAs(const fs::path& path, const LeftAs& left) {
  return KeepNote(path, std::to_string(left.size) + " " + std::to_string(left.owner) + "\n");
}

bool KeepMadeOn(const fs::path& path, const std::vector<std::string>& marks) {
  std::string text;
  for (const std::string& mark : marks) text += mark + "\n";
  return KeepNote(path, text);
}

bool MadeOn(const fs::path& path, const std::vector<std::string>& marks) {
  std::string text;
  if (files::ReadWholeRegularFile(path, text) != 0) return false;
  for (std::size_t start = 0, end = 0; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    if (std::find(marks.begin(), marks.end(), std::string_view(text).substr(start, end - start)) != marks.end()) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> OpenedJournal::Failure() const {
  if (odd != nullptr) return std::string(odd);
  if (error != 0) return Reason(error);
  return std::nullopt;
}

OpenedJournal OpenWriterFile(const FileDescriptor& folder, const std::string& name, const LeftAs& left, bool cutShort) {
  FileDescriptor file = OpenAt(folder, name, 0);
  if (file.IsOpen()) return Judged(std::move(file), left, cutShort);
  OpenedJournal opened;
  opened.error = errno;
  opened.odd = OddEntry(errno);
  // Gone after the writer wrote it (moved away, deleted): a new writer
  // starts a new file rather than one of the same name beside the old.
  if (opened.error == ENOENT && left.known && left.size > 0) opened.odd = "файл журнала этого писателя исчез";
  return opened;
}

OpenedJournal MakeWriterFile(const FileDescriptor& folder, const std::string& name) {
  FileDescriptor file = OpenAt(folder, name, O_CREAT | O_EXCL);
  if (file.IsOpen()) return Judged(std::move(file), {}, false);
  OpenedJournal opened;
  opened.error = errno;
  opened.odd = errno == EEXIST ? "на месте нового файла журнала уже что-то стоит" : OddEntry(errno);
  return opened;
}

std::optional<std::string> IdOf(std::string_view line) {
  const nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  const auto id = value.find("id");
  if (id == value.end() || !id->is_string()) return std::nullopt;
  return id->get<std::string>();
}

std::optional<std::string> ReadWriterFile(const FileDescriptor& file, FileState& state) {
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) return Reason(errno);
  std::string bytes;
  if (const int error = files::ReadUpTo(file, bytes, static_cast<std::size_t>(status.st_size), std::string::npos)) {
    return Reason(error);
  }
  const std::size_t lastEnd = bytes.rfind('\n');
  const std::size_t whole = lastEnd == std::string::npos ? 0 : lastEnd + 1;
  for (std::size_t start = 0; start < whole;) {
    const std::size_t end = bytes.find('\n', start);
    if (std::optional<std::string> id = IdOf(std::string_view(bytes).substr(start, end - start))) {
      state.ids.insert(std::move(*id));
    }
    start = end + 1;
  }
  state.end = static_cast<off_t>(bytes.size());
  if (whole < bytes.size()) {
    if (::ftruncate(file.Get(), static_cast<off_t>(whole)) == 0) {
      state.end = static_cast<off_t>(whole);
      state.changed = true;
    } else {
      state.needsLineEnd = true;
    }
  }
  return std::nullopt;
}

std::optional<std::string> WriteAndSync(const FileDescriptor& file, const FileState& state, std::string lines,
                                        LeftAs& left) {
  if (lines.empty() && !state.changed && !state.needsLineEnd) return std::nullopt;
  if (state.needsLineEnd) lines.insert(lines.begin(), '\n');
  if (const int error = WriteAllAt(file.Get(), lines, state.end)) return Reason(error);
  if (::fsync(file.Get()) != 0) return Reason(errno);
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) return Reason(errno);
  left = {true, static_cast<std::uint64_t>(status.st_size), status.st_uid};
  return std::nullopt;
}

}  // namespace quiz::journal
