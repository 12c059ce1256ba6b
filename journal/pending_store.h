// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The records of this computer not yet synced in a journal file, kept on
// its own disk first, one store for each journal folder they are meant for,
// so that a record held for the school's share never lands in another
// folder. A store is kept the way mail folders keep messages, so that any
// number of programs of one user use it at once without a lock: a record is
// written whole under a name of its own in tmp/, synced, and renamed into
// new/; a delivery takes records by renaming them out of new/ into a folder
// of its own (delivering/<journal file>/), so each is taken by one delivery
// only, and removes them only once they are synced in its journal file.
//
//   pending/<digest of the folder's path>/
//     folder                       the journal folder, for whoever looks
//     keep.lock                    held shared by every Keep(), so that a
//                                  sweep of tmp/ knows none is at work
//     tmp/  new/                   records being kept, records waiting
//     torn                         how many records a kill tore in tmp/
//     delivering/<file>.lock       held (flock, or LockFileEx) by the one
//                                  delivery that writes <file>.jsonl in the
//                                  journal folder: the writers of this
//                                  computer, reused
//     delivering/<file>.left       that file's size and owner as it left them
//     delivering/<file>.computer   the computer that writer was made on
//                                  (journal/writer_file.h), so that a store
//                                  copied with a disk image is not written
//                                  as on another computer
//     delivering/<file>/           the records that delivery has taken
//     damaged/                     a record that could not be read back,
//                                  kept aside, never delivered or removed
//
// The journal folder itself is never touched here: keeping a record must
// not wait for a share that hangs. The same store serves Windows, under
// %LOCALAPPDATA%; what Windows cannot give it is said in
// journal/store_system_windows.cpp.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiz::journal {

class PendingStore {
 public:
  // The store under `localFolder`/pending for records meant for
  // `destination`. Should the digest that names it fail, the store holds
  // nothing and Make() (so Keep() and every delivery) says why.
  PendingStore(const std::filesystem::path& localFolder, const std::filesystem::path& destination);

  struct Kept {
    std::string name;    // the record's name in the store, when kept
    std::string reason;  // why it was not, in Russian
  };
  // Keeps one line (a record and its line end), synced before it is named.
  [[nodiscard]] Kept Keep(std::string_view line) const;

  // The entries of a folder of the store, by name: records in the order kept.
  std::vector<std::string> Names(const std::filesystem::path& folder) const;
  // Where a record of this store is now: new/, a delivering/ folder,
  // damaged/, or nowhere (delivered).
  std::optional<std::filesystem::path> Locate(const std::string& name) const;
  // How many records wait in new/ or in a delivery; for tests and reports.
  std::size_t CountWaiting() const;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path New() const { return root_ / "new"; }
  std::filesystem::path Delivering() const { return root_ / "delivering"; }
  std::filesystem::path Damaged() const { return root_ / "damaged"; }

  // Brings into this store the records an earlier version of the programs
  // left waiting in pending/<host>-<user>.jsonl files, one a computer and
  // user whatever folder they were meant for, so that an update loses none.
  // A record adopted twice (a kill midway) is an exact copy, which the
  // report counts once.
  void AdoptEarlierPending() const;

  // Makes the store's folders; the reason in Russian when they cannot be,
  // when this computer has no folder of its own (no HOME), or when another
  // user could put records in them (a folder on the way that others may
  // write and that is not sticky, or that is another user's).
  [[nodiscard]] std::optional<std::string> Make() const;

  // What a kill left in tmp/ between a record's write and its rename: once
  // no Keep() is at work (their shared lock on the store's keep.lock), a
  // whole record there goes on to new/ and a torn one is removed. Counts
  // the torn ones, which are also added up in the store's file "torn".
  struct Swept {
    std::size_t kept = 0, torn = 0;
  };
  Swept SweepTmp() const;

 private:
  std::filesystem::path KeepLock() const { return root_ / "keep.lock"; }

  std::filesystem::path root_;
  std::filesystem::path localFolder_;
  std::filesystem::path destination_;
};

// Syncs a folder, so that a rename or removal in it lasts a power cut
// (journal/store_system.h: on Windows the rename itself is written through).
void SyncFolder(const std::filesystem::path& folder);

// A name of the store's (a record's, a writer's, which holds the host's
// and the login's names) as a part of a path, and back: UTF-8 on every
// system, so that a Cyrillic login names the same file on Windows, whose
// paths are UTF-16, as on Linux.
std::filesystem::path NamePart(std::string_view utf8);
std::string Utf8Of(const std::filesystem::path& path);

// The path made absolute from the working folder; an absolute one as it is.
// A share (\\server\share) is absolute, which mingw's std::filesystem
// does not know: its absolute() makes it a folder of the current drive.
bool IsAbsolutePath(const std::filesystem::path& path);
std::filesystem::path AbsolutePath(const std::filesystem::path& path);

}  // namespace quiz::journal
