// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the pending store and the delivery ask of the system, so that one
// store and one delivery (pending_store.cpp, journal_file.cpp) serve Linux
// and Windows: store_system_posix.cpp and store_system_windows.cpp give
// these the same meaning, each with its system's calls.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "files/regular_file.h"

namespace quiz::journal {

// A lock file's lock on this computer's disk: flock on Linux, LockFileEx
// on Windows; held while `handle` is open.
struct Lock {
  files::FileDescriptor handle;
  bool busy = false;  // another holds it
  int error = 0;      // it could not be taken for another reason
  bool Held() const { return handle.IsOpen(); }
};

enum class Wait { kNo, kYes };
enum class LockMode { kExclusive, kShared };

// Takes the lock of the file at `path`, made when `create`. A lock file
// that the holder before removed is no one's lock any more: it is taken
// again under its name, so that two never think they hold it.
[[nodiscard]] Lock TakeLock(const std::filesystem::path& path, bool create, Wait wait,
                            LockMode mode = LockMode::kExclusive);

// Writes `bytes` into the file `temporary` (new, or truncated when
// `reuseTemporary`), syncs it to the disk, and renames it to `into`,
// replacing what was there: the file is there whole or not at all. Then
// syncs the folder of `into`. 0, or the errno of the failure (the
// temporary removed).
[[nodiscard]] int PlaceWhole(const std::filesystem::path& temporary, const std::filesystem::path& into,
                             std::string_view bytes, bool reuseTemporary = false);

// Renames an entry, replacing what stands at `to`; and removes one. False
// when the system refused.
bool MoveEntry(const std::filesystem::path& from, const std::filesystem::path& to);
bool RemoveEntry(const std::filesystem::path& path);

// Why another user could put records in the store's folder `root`, or
// nothing: see PendingStore::Make.
std::optional<std::string> StoreProblem(const std::filesystem::path& root);

// The user this process runs as, as a writer's note keeps it beside its
// file (journal/writer_file.h): the user id on Linux, 0 on Windows, whose
// notes do not name owners.
std::uint64_t ThisUser();

// What names this computer's own folder for records, for the message when
// none is named: "HOME или XDG_DATA_HOME" on Linux, "LOCALAPPDATA" on Windows.
extern const char* const kLocalFolderVariables;

// The path of this program's own executable file; empty when the system
// does not say.
std::filesystem::path ThisProgram();

}  // namespace quiz::journal
