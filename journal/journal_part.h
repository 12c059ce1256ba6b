// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A journal file's lines read a part at a time, for the report's reader and
// the page's follower alike, so that no file a student plants can take more
// time or memory than a real journal could. Two bounds, each far past what
// the programs write:
// - a line: the longest run a test allows (65,536 entries of a 10,000
//   question test, every number five digits, a day's tries counted), a
//   name of the 32,767 characters a line of text takes and the longest
//   path, is under 2 MiB;
//   a line over 16 MiB is named as too long with its size and passed over;
// - a file: a computer's journal grows by some 300 runs a school year of
//   well under a kilobyte each, so a million runs is about 600 MB; a file
//   over 1 GiB is named as too large with its size and not read at all.
// Memory stays within a few times the line's bound whatever the file holds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/regular_file.h"
#include "journal/journal_reader.h"

namespace quiz::journal {

inline constexpr std::uint64_t kLongestJournalLine = std::uint64_t{16} << 20;
inline constexpr std::uint64_t kLargestJournalFile = std::uint64_t{1} << 30;

// Where the reading of a file stands between two parts.
struct JournalCursor {
  std::uint64_t offset = 0;   // the next byte to read: just past the last line ended, or inside a long one
  int lines = 0;              // the lines ended so far
  std::uint64_t passing = 0;  // the bytes of an unended line over the bound passed over so far
};

struct JournalPart {
  JournalLines lines;  // their damaged lines' file left for the caller to name
  std::uint64_t bytesRead = 0;
  // Why the file was not read, or not to its end: too large, or a read
  // failed (what was read before it stands).
  std::optional<std::string> unreadable;
};

// Reads `file` from cursor.offset up to `end` (its size as seen; a file
// over the bound is not read at all), named
// `name` for the records' check, and moves the cursor past every line
// ended. A last line without its end is read too when toTheEnd (the report
// reads a file as it is), and left for the next part otherwise (the
// follower waits for its writer to end it).
JournalPart ReadJournalPart(const files::FileDescriptor& file, std::uint64_t end, std::string_view name, bool toTheEnd,
                            JournalCursor& cursor);

// The reason a line of `size` bytes is passed over.
std::string TooLongLine(std::uint64_t size);

}  // namespace quiz::journal
