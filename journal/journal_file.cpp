// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/journal_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "files/file_errors.h"
#include "files/regular_file.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;

std::string Reason(int error) { return files::RussianErrorText(error); }

using files::FileDescriptor;

// Opens a journal file to append to: a regular file, made if missing.
std::optional<std::string> OpenForAppend(const fs::path& file, std::optional<FileDescriptor>& opened) {
  opened.emplace(::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644));
  if (!opened->IsOpen()) return Reason(errno);
  struct stat status {};
  if (::fstat(opened->Get(), &status) != 0) return Reason(errno);
  if (!S_ISREG(status.st_mode)) return std::string("это не обычный файл");
  return std::nullopt;
}

// Whether a file's last byte is a line end (an empty file counts as one);
// the file is open for reading too, so that its last byte can be read.
bool EndsInLineEnd(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || status.st_size == 0) return true;
  // When the last byte cannot be read, a line end more is harmless: the
  // reader passes over empty lines.
  char last = '\0';
  return ::pread(descriptor, &last, 1, status.st_size - 1) == 1 && last == '\n';
}

// Appends lines in one write, after a line end if the file's last line was
// torn, and syncs them.
std::optional<std::string> AppendLines(int descriptor, std::string lines) {
  if (!EndsInLineEnd(descriptor)) lines.insert(lines.begin(), '\n');
  const ssize_t written = ::write(descriptor, lines.data(), lines.size());
  if (written < 0) return Reason(errno);
  if (static_cast<std::size_t>(written) != lines.size()) return Reason(ENOSPC);
  if (::fsync(descriptor) != 0) return Reason(errno);
  return std::nullopt;
}

std::optional<std::string> AppendToFile(const fs::path& file, const std::string& lines) {
  std::optional<FileDescriptor> opened;
  if (std::optional<std::string> failed = OpenForAppend(file, opened)) return failed;
  return AppendLines(opened->Get(), lines);
}

std::optional<std::string> MakeFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  return error ? std::optional(error.message()) : std::nullopt;
}

// Appends the record to the journal file, bringing the pending records
// first; they are let go of only once they are synced in the journal.
std::optional<std::string> AppendWithPending(const JournalPlace& place, const std::string& line) {
  if (place.makeFolder) {
    if (std::optional<std::string> failed = MakeFolder(place.folder)) return failed;
  }
  std::optional<FileDescriptor> journal;
  if (std::optional<std::string> failed =
          OpenForAppend(place.folder / JournalFileName(place.host, place.user), journal)) {
    return failed;
  }
  const fs::path pendingFile = place.localFolder / "pending" / JournalFileName(place.host, place.user);
  const FileDescriptor pending(::open(pendingFile.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  std::string lines;
  if (pending.IsOpen()) {
    // Two programs of this computer never bring the same records twice.
    ::flock(pending.Get(), LOCK_EX);
    // Pending records not read whole are not let go of: the new record
    // waits with them.
    struct stat status {};
    if (::fstat(pending.Get(), &status) != 0) return Reason(errno);
    if (const int error =
            files::ReadUpTo(pending, lines, static_cast<std::size_t>(status.st_size), std::string::npos)) {
      return Reason(error);
    }
    if (!lines.empty() && lines.back() != '\n') lines += '\n';  // a torn last record stays torn, on a line of its own
  }
  lines += line;
  if (std::optional<std::string> failed = AppendLines(journal->Get(), lines)) return failed;
  if (pending.IsOpen() && ::ftruncate(pending.Get(), 0) == 0) ::unlink(pendingFile.c_str());
  return std::nullopt;
}

}  // namespace

fs::path LocalJournalFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  const fs::path base = data != nullptr && *data == '/'    ? fs::path(data)
                        : home != nullptr && *home != '\0' ? fs::path(home) / ".local/share"
                                                           : fs::temp_directory_path();
  return base / "training-exam" / "journal";
}

std::string JournalFileName(const std::string& host, const std::string& user) {
  std::string name = host + "-" + user;
  for (char& c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  if (name.front() == '.') name.front() = '_';
  return name + ".jsonl";
}

Appended AppendRecord(const JournalPlace& place, const RunRecord& record) {
  const std::string line = ToJsonLine(record) + "\n";
  Appended appended;
  const std::optional<std::string> failed = AppendWithPending(place, line);
  if (!failed) {
    appended.toJournal = true;
    return appended;
  }
  appended.reason = *failed;
  const fs::path pending = place.localFolder / "pending";
  std::optional<std::string> notKept = MakeFolder(pending);
  if (!notKept) notKept = AppendToFile(pending / JournalFileName(place.host, place.user), line);
  appended.kept = !notKept;
  return appended;
}

}  // namespace quiz::journal
