// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeping up with a class in progress: the journals of a folder read once,
// then at each look only the bytes appended to each file since, so that a
// page over a share where no change notification reaches stays current
// without reading the whole journal again. A line not yet ended is left
// for the next look, as its writer may still be writing it; a file that
// shrank or was replaced is read again from its start, and what it holds
// that was already read counts once.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "journal/journal_part.h"
#include "journal/journal_reader.h"
#include "journal/journal_walk.h"

namespace quiz::journal {

class JournalFollower {
 public:
  explicit JournalFollower(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // What was added since the last look: new records (each once, a
  // different record under a known id a conflict), damaged lines and what
  // could not be read. The first look reads everything.
  JournalsRead Look();

  // The bytes read at the looks so far, for the tests that hold it to
  // reading only what was appended.
  std::uint64_t BytesRead() const { return bytesRead_; }

 private:
  struct Followed {
    FileIdentity identity;
    JournalCursor cursor;
    bool namedTooLarge = false;  // named so, and not read while it stays so
  };
  // A file to read at this look, and what was read of it.
  struct Reading {
    FoundJournal journal;
    std::filesystem::path path;
    Followed* followed;
    JournalPart part;
  };
  static constexpr std::size_t kReaders = 8;
  // The file's reading, or nothing when nothing was added to it.
  Reading* Follow(FoundJournal journal, std::deque<Reading>& readings);
  static void Read(Reading& reading);
  void TakeRead(Reading& reading, JournalsRead& found);
  void Take(JournalLines lines, const std::filesystem::path& file, JournalsRead& found);

  std::filesystem::path folder_;
  std::map<std::filesystem::path, Followed> files_;
  std::unordered_map<std::string, std::size_t> seen_;              // id -> hash of the record's line
  std::set<std::pair<std::filesystem::path, std::string>> named_;  // the unreadable paths and reasons told so far
  std::uint64_t bytesRead_ = 0;
};

}  // namespace quiz::journal
