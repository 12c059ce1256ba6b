// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading the journals of a class: every journal file in the paths given
// (files, or folders searched downwards for *.jsonl), each line a record.
// Nothing is left out silently: a line that is no record, or a record that
// cannot be true, is named with its file and line and the rest still
// counts; a file or folder that cannot be read is named with the reason.
// A record read twice (a pending record brought over again, the same file
// given twice) counts once; a second record under the id of another is a
// conflict, and the first stands.

#include <sys/stat.h>

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "journal/run_record.h"

namespace quiz::journal {

// A line not counted: damaged, impossible, in conflict with another, or in
// the file of another computer or user.
struct DamagedLine {
  std::filesystem::path file;
  int line = 0;
  std::string reason;
};

// A file or folder that could not be read, or not to its end.
struct Unreadable {
  std::filesystem::path path;
  std::string reason;
};

// A file or folder as the system knows it, whatever path leads to it.
struct FileIdentity {
  std::uint64_t device = 0, inode = 0;
  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

inline FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

struct JournalsRead {
  std::vector<RunRecord> records;  // each once, in the order read: a folder's files in name order, then its folders
  std::vector<DamagedLine> damaged;
  std::vector<Unreadable> unreadable;
  // Every journal file and folder read, so that no report is written over
  // one or into one.
  std::set<FileIdentity> filesRead, foldersRead;
};

JournalsRead ReadJournals(std::span<const std::filesystem::path> paths);

// Fewer bytes than any record's line takes: its keys alone are more.
inline constexpr std::size_t kShortestRecordLine = 128;

// The records of a journal file's lines, each checked as ReadJournals
// checks it, `name` the file's name without its folder; the lines numbered
// on from linesBefore, so that a reader that follows a growing file names
// the same lines. The damaged lines' file is left for the caller to name.
struct JournalLines {
  std::vector<RunRecord> records;
  std::vector<int> lines;  // of each record
  std::vector<DamagedLine> damaged;
};
JournalLines ReadJournalLines(std::string_view bytes, std::string_view name, int linesBefore);

// The same, appended to `into`: the bytes cut at line ends into pieces read
// side by side on every core, and put together in the file's order, so that
// one large journal is read as fast as many small ones. Gives the number of
// line ends read. `bytesToCome`, the bytes still to be read after these,
// has room made at once for their records at the rate of these, so that
// each record is moved only once.
int AppendJournalLines(std::string_view bytes, std::string_view name, int linesBefore, JournalLines& into,
                       std::uint64_t bytesToCome = 0);

// Whether a record may stand in the journal file of that name: the name
// begins with what <host>-<user> gives for the record's own host and user,
// followed by ".jsonl" or by "-" and a part of the writer's own.
bool IsFileOfRecord(std::string_view fileName, const RunRecord& record);

}  // namespace quiz::journal
