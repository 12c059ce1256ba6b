// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeping up with a class in progress: the journals of a folder read once,
// then at each look only the bytes appended to each file since, so that a
// page over a share where no change notification reaches stays current
// without reading the whole journal again. A line not yet ended is left
// for the next look, as its writer may still be writing it; a file that
// shrank or was replaced is read again from its start, and what it holds
// that was already read counts once.
//
// Each look asks the share about every file but those that have stood
// still: a file found unchanged at the last kLooksToBeStill looks is looked
// at in turn, at most `stillAtOnce` of them a look, all of them when there
// are no more. So a folder of a few hundred files (a file a computer) is
// looked at whole every time, and one of thousands (years of a file a
// program start, over a share that answers one look at a time) costs a
// look at the new and the moving files and a slice of the rest: a record
// appended to a file still for a while then shows within a few looks, not
// always at the next. A file read at a look that had not been written for
// kLongUnwritten before the newest of the folder stands still at once, so
// that even the looks just after the first cost the moving files only.

#include <algorithm>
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
  static constexpr std::size_t kStillAtOnce = 1000;
  static constexpr std::uint32_t kLooksToBeStill = 2;
  static constexpr std::int64_t kLongUnwritten = 3600;  // seconds: longer than a lesson

  explicit JournalFollower(std::filesystem::path folder, std::size_t stillAtOnce = kStillAtOnce)
      : folder_(std::move(folder)), stillAtOnce_(std::max<std::size_t>(stillAtOnce, 1)) {}

  // What was added since the last look: new records (each once, a
  // different record under a known id a conflict), damaged lines and what
  // could not be read. The first look reads everything.
  JournalsRead Look();

  // The bytes read at the looks so far, for the tests that hold it to
  // reading only what was appended.
  std::uint64_t BytesRead() const { return bytesRead_; }
  // The journal files looked at (each a round trip over a share), for the
  // tests that hold a look to its share of the still files.
  std::uint64_t FilesLookedAt() const { return filesLookedAt_; }

 private:
  struct Followed {
    FileIdentity identity;
    JournalCursor cursor;
    bool namedTooLarge = false;    // named so, and not read while it stays so
    std::uint64_t turn = 0;        // its place among the still files looked at in turn
    std::uint32_t stillLooks = 0;  // the looks in a row that found it unchanged
    std::uint64_t lastListed = 0;  // the last look whose listing held it
    std::int64_t written = 0;      // as the look that read it last saw it
  };
  // A file to read at this look, and what was read of it.
  struct Reading {
    FoundJournal journal;
    std::filesystem::path path;
    Followed* followed;
    std::size_t namedBefore;  // the walk's problems named before it was found
    JournalPart part;
  };
  static constexpr std::size_t kReaders = 8;
  PassOver StillNotInTurn();
  void LongUnwrittenStandStill();
  // The file's reading, or nothing when nothing was added to it.
  Reading* Follow(FoundJournal journal, std::size_t namedBefore, std::deque<Reading>& readings);
  static void Read(Reading& reading);
  void TakeRead(Reading& reading, JournalsRead& found);
  void Take(JournalLines lines, const std::filesystem::path& file, JournalsRead& found);

  std::filesystem::path folder_;
  std::map<std::filesystem::path, Followed> files_;
  std::unordered_map<std::string, std::size_t> seen_;              // id -> hash of the record's line
  std::set<std::pair<std::filesystem::path, std::string>> named_;  // the unreadable paths and reasons told so far
  std::uint64_t bytesRead_ = 0;
  std::size_t stillAtOnce_;
  std::uint64_t looks_ = 0, turns_ = 0, filesLookedAt_ = 0;
};

}  // namespace quiz::journal
