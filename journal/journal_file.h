// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Appending records to a computer's journal file. The computers of a class
// may share one folder on a school's file server: each writes only its own
// file, <host>-<user>.jsonl, so nothing needs a lock across machines. A
// record is one line written with one write() on a file opened O_APPEND,
// then synced. When the folder cannot be written (missing, read-only, full,
// the share gone), the record is kept in pending/<host>-<user>.jsonl under
// this computer's own journal folder, and the next record that reaches the
// shared file brings the pending ones with it, first, each once. A torn
// last line (a program killed mid-write, a power cut) is never joined to the
// next record: a writer that finds its file not ending in a line end starts
// with one.

#include <filesystem>
#include <string>

#include "journal/run_record.h"

namespace quiz::journal {

struct JournalPlace {
  std::filesystem::path folder;       // where the journal is: shared, or this computer's own
  std::filesystem::path localFolder;  // this computer's own journal folder, for pending records
  std::string host;
  std::string user;
  // Whether a missing `folder` is made: this computer's own folder is, a
  // shared one that is missing is a share that is gone.
  bool makeFolder = false;
};

// This computer's own journal folder: $XDG_DATA_HOME/training-exam/journal,
// or ~/.local/share/training-exam/journal.
std::filesystem::path LocalJournalFolder();

// "<host>-<user>.jsonl", with anything a file name cannot hold made "_".
std::string JournalFileName(const std::string& host, const std::string& user);

struct Appended {
  bool toJournal = false;  // it, and any pending records, are in the journal file
  bool kept = false;       // it is kept in pending/ to be brought over later
  std::string reason;      // why the journal could not be written, when it could not
};

// Appends the record as above; never throws.
Appended AppendRecord(const JournalPlace& place, const RunRecord& record);

}  // namespace quiz::journal
