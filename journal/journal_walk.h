// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one walk over the journal paths a teacher names, for the reader of
// the report and for the follower of a class in progress, so that the
// command line and the window name the same problems in the same words.
// It holds only the folder it is in open, whatever the depth (and a copy
// of it for each of its files still to be opened), and names in Russian
// every file or folder it cannot read.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/regular_file.h"
#include "journal/journal_reader.h"

namespace quiz::journal {

// A folder the walk went into, as a name below its parent: a chain of
// folders of any depth is held once, not as a path a level, and a path is
// made only for a message that names it.
struct WalkedFolder {
  const WalkedFolder* parent;  // nothing for a path as it was given
  std::filesystem::path name;
};

std::filesystem::path PathOf(const WalkedFolder* folder);

// A journal file found: open for reading, or (a regular file the folder's
// look found) left for OpenFound in the reader's own thread, since over a
// share every open waits on the server and opens side by side wait less.
struct FoundJournal {
  files::FileDescriptor file;
  std::shared_ptr<const files::FileDescriptor> inFolder;  // while the file is still to be opened
  FileIdentity identity;
  std::uint64_t size = 0;                // when opened, or at the folder's look
  std::int64_t written = 0;              // its last change, in seconds of the server's clock; 0 where not known
  const WalkedFolder* folder = nullptr;  // nothing for a file named as it was given
  std::filesystem::path name;            // below folder, or the path as given
  std::filesystem::path Path() const { return folder ? PathOf(folder) / name : name; }
};

// Walks paths: files, read whatever their name, and folders searched
// downwards for *.jsonl, a folder's files in name order before its folders.
// Each journal file goes to `take` once, however many ways lead to it; what
// cannot be read is named in read.unreadable, and every file and folder
// walked is noted in read.filesRead and read.foldersRead. The folders stay
// in `folders`, for the files found to keep naming them.
// `unchanged`, when given, is asked of each journal file found in a folder
// with what the folder's look at it gave (its path, identity and size):
// a file it calls unchanged is not opened nor handed to `take`.
// `passOver`, when given, is asked of each journal name a folder lists
// before the entry is looked at: a file it gives the identity of is taken
// as it was, without even that look (over a share a round trip a file).
using UnchangedSince = std::function<bool(const std::filesystem::path&, const FileIdentity&, std::uint64_t size)>;
using PassOver = std::function<std::optional<FileIdentity>(const std::filesystem::path&)>;
void WalkJournals(std::span<const std::filesystem::path> paths, JournalsRead& read, std::deque<WalkedFolder>& folders,
                  const std::function<void(FoundJournal)>& take, const UnchangedSince& unchanged = {},
                  const PassOver& passOver = {});

// A file's problem found by its reader, in another thread than the walk's,
// with the count of the walk's problems named before the file was found.
struct FileProblem {
  std::size_t namedBefore;
  Unreadable unreadable;
};
// The files' problems placed among the walk's `named`, each where the walk
// found its file, so that problems are named in the order of the files and
// folders whichever thread found them. `files` in the order found.
void PlaceFileProblems(std::vector<FileProblem> files, std::vector<Unreadable>& named);

// Whether `passOver` passes over the file at `path`, which then counts as read.
bool PassedOver(const PassOver& passOver, const std::filesystem::path& path, JournalsRead& read);

// Opens a journal the walk left unopened (nothing to do for one open
// already): its identity and size become the opened file's. Gives the
// reason it cannot be read, or nothing.
[[nodiscard]] std::optional<std::string> OpenFound(FoundJournal& found);

bool IsJournalName(std::string_view name);

// The file or folder at the path (every link followed) as the walk knows
// it; nothing where it cannot be looked at.
std::optional<FileIdentity> IdentityOfPath(const std::filesystem::path& path);

// The folders a file at `target` would stand in, from its own folder up to
// the root, as the system goes up: a link in the target's place is written
// through, so the folder it leads to is the one that counts.
std::vector<FileIdentity> FoldersAbove(const std::filesystem::path& target);

}  // namespace quiz::journal
