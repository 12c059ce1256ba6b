// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The journal folder and one writer's file in it, as a delivery opens,
// judges, reads and writes them (journal/journal_file.h tells the whole
// delivery). The folder is opened once, with the rule that guards every
// writer's path: a link another user may have planted on the way is
// refused, and so is a folder another user put where the journal folder
// was, in a folder others may write. Each file is then opened in that
// folder, never through a link.
//
// What a writer left in its file at its last delivery (size and owner as
// seen then) is kept on this computer beside the writer's lock, so that a
// file someone else replaced, changed or made unreadable meanwhile is told
// from the one the writer left: such an entry is left alone, and the
// delivery goes on as a new writer.
//
// The same on Windows (writer_file_windows.cpp; writer_file_posix.cpp is
// Linux's), but for what its system cannot give: a folder's handle is no
// start for opening a file in it, so each file is opened by the folder's
// path as walked, and a link planted on the way is not looked for (only
// administrators make symbolic links there); a note names no owner, so a
// file replaced by another of the same size is not told from the writer's.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/regular_file.h"

namespace quiz::journal {

// The journal folder opened, or why not, in Russian.
struct OpenedFolder {
  files::FileDescriptor folder;  // Linux: each file is opened in it
  std::filesystem::path path;    // Windows: each file is opened by it
  std::optional<std::string> failure;
};
[[nodiscard]] OpenedFolder OpenJournalFolder(const std::filesystem::path& folder);

// What a writer left in its file, as kept in delivering/<stem>.left.
struct LeftAs {
  bool known = false;  // no record of it: a writer of an earlier version
  std::uint64_t size = 0;
  std::uint64_t owner = 0;  // as the file's system shows it (journal/store_system.h: ThisUser)
};
LeftAs ReadLeftAs(const std::filesystem::path& path);
// Kept whole or not at all; false when it could not be.
[[nodiscard]] bool KeepLeftAs(const std::filesystem::path& path, const LeftAs& left);

// The computer a writer was made on, by its marks (ComputerMarks() of
// journal/identity.h), kept in delivering/<stem>.computer: a store copied
// with a disk image onto another computer holds writers that computer must
// never write as, since the first one writes their files too.
[[nodiscard]] bool KeepMadeOn(const std::filesystem::path& path, const std::vector<std::string>& marks);
// Whether the writer was made on the computer that has these marks: one
// mark in common, so that a network card added or taken out since is no
// other computer. No note (a writer of an earlier version, or one whose
// note could not be kept) is no proof, and no marks match none.
bool MadeOn(const std::filesystem::path& path, const std::vector<std::string>& marks);

// A writer's journal file opened for writing, or why not.
struct OpenedJournal {
  files::FileDescriptor file;  // not open: not there (yet), or see below
  int error = 0;               // errno of a failed open or look: the share's trouble, the records wait
  const char* odd = nullptr;   // in its place is not the file the writer left: a new writer takes over
  std::optional<std::string> Failure() const;
};

// Opens `name` in the folder as the writer's file. `left` is what the
// writer left; `cutShort` says a delivery of it ended midway, so that the
// file may hold more than was left.
[[nodiscard]] OpenedJournal OpenWriterFile(const OpenedFolder& folder, const std::string& name, const LeftAs& left,
                                           bool cutShort);

// Makes the writer's file, which must not be there; an entry there is odd.
[[nodiscard]] OpenedJournal MakeWriterFile(const OpenedFolder& folder, const std::string& name);

// The record id a line carries, or nothing. Only the id is looked at: a
// record's content is the reader's to judge, and a record taken for not
// written because of it would be written again and again.
std::optional<std::string> IdOf(std::string_view line);

// What a writer's journal file holds: the ids of its whole lines, and where
// the next line goes.
struct FileState {
  std::set<std::string> ids;
  std::uint64_t end = 0;
  bool needsLineEnd = false;  // a torn last line that could not be cut back
  bool changed = false;       // cut back, to be synced
};

// Reads a writer's journal file and cuts back a torn last line, which only
// this writer could have left: the record it was is still pending.
[[nodiscard]] std::optional<std::string> ReadWriterFile(const files::FileDescriptor& file, FileState& state);

// Writes the lines at the file's end after a line end if one is needed,
// and syncs the file; nothing to write still syncs a cut. What the file
// then is goes to `left`.
[[nodiscard]] std::optional<std::string> WriteAndSync(const files::FileDescriptor& file, const FileState& state,
                                                      std::string lines, LeftAs& left);

// For the two systems' files: what an open file looks like, and whether it
// is what the writer left in its place (the reason when not); and what
// each system gives for a writer's open file (errno values, 0 for done).
struct FileLook {
  bool regular = false;
  std::uint64_t links = 1;
  std::uint64_t owner = 0;
  std::uint64_t size = 0;
};
const char* OddFile(const FileLook& look, const LeftAs& left, bool cutShort);
[[nodiscard]] int SizeAndOwner(const files::FileDescriptor& file, std::uint64_t& size, std::uint64_t& owner);
[[nodiscard]] bool CutFile(const files::FileDescriptor& file, std::uint64_t length);
[[nodiscard]] int WriteFileAt(const files::FileDescriptor& file, std::string_view bytes, std::uint64_t at);
[[nodiscard]] int SyncFile(const files::FileDescriptor& file);

}  // namespace quiz::journal
