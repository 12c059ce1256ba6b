// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Appending records to the journal. The computers of a class may share one
// folder on a school's file server, where locks and appends of two clients
// to one file cannot be trusted (and two computers cloned from one image have
// one host name and login). So each journal file has one writer:
// <host>-<user>-<writer>.jsonl, where <writer> is a random id no other
// computer has, and only the delivery that holds the writer's lock on this
// computer's own disk writes that file. The writers are kept in the
// pending store, so that the runs of a computer write one file a user and
// folder: a delivery writes as the first of them whose lock it can have
// (waiting a few seconds for the usual one) and whose file is as the writer
// left it (journal/writer_file.h), and as a new writer only when there is
// none; a writer whose place holds anything else is let go of, the entry
// left alone. A writer's file is made with its first record, never empty.
//
// A record reaches this computer's own disk first, in the pending store of
// the folder it is meant for (journal/pending_store.h); a delivery then
// takes the waiting records, writes those not yet whole in its journal file
// at its end, syncs the file, and only then lets them go. A delivery cut
// short (the server gone mid-write, a failed sync, a kill) leaves its
// records taken by that writer; whichever delivery holds the writer's lock
// next reads that writer's file, cuts back a torn last line, writes the
// records not whole there after the whole ones, as the cut-short delivery
// wrote them, syncs, and lets them all go, so nothing is torn, lost or
// written twice, even where a share shows what was sent only later.
//
// Every reason is in Russian, for the window's error box.

#include <filesystem>
#include <optional>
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
// or ~/.local/share/training-exam/journal; nothing without either (no
// record is then kept, and the reason says so). On Windows
// %LOCALAPPDATA%\training-exam\journal (journal/store_system.h).
std::filesystem::path LocalJournalFolder();
// The same as a user reads it in a program's help, before any variable is
// looked up: "~/.local/share/training-exam/journal" on Linux,
// "%LOCALAPPDATA%\training-exam\journal" on Windows.
extern const char* const kLocalJournalFolderAsWritten;

// "<host>-<user>-": how the name of every journal file of this host and user
// begins, with anything a file name cannot hold made "_".
std::string JournalFilePrefix(const std::string& host, const std::string& user);

// "<host>-<user>-<writer>.jsonl".
std::string JournalFileName(const std::string& host, const std::string& user, const std::string& writer);

struct Appended {
  bool toJournal = false;  // it is synced in the journal file
  bool kept = false;       // it waits on this computer to be brought over later
  std::string reason;      // why the journal could not be written, when it could not
};

// Keeps the record in the pending store, then delivers everything waiting
// for this folder, in this process (ProcessWriterId() the id of a writer it
// has to make); never throws. For the window, BackgroundJournal does the
// delivery in a process of its own.
[[nodiscard]] Appended AppendRecord(const JournalPlace& place, const RunRecord& record);

// Delivers what waits in the pending store of place.folder, as this
// computer's writer for it, `writer` the id of a writer it has to make
// (when it has none it can use, another new id when that one is busy).
// `watched`, the name
// of a record kept in the store, is waited for when another delivery has it,
// so that the outcome says where that record is; `unkept` is a line that
// could not be kept on this computer, written with the rest. Never throws.
[[nodiscard]] Appended Deliver(const JournalPlace& place, const std::string& writer, const std::string& watched,
                               const std::optional<std::string>& unkept);

}  // namespace quiz::journal
