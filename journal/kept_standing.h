// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether a journal file's records that say "kept" may be believed. The
// keeper writes them as the student's own user (it runs as the student,
// with the lab's group), so the file is the student's; what keeps the
// student out is where it stands. The rule: the file's group is the lab's
// and others may not write it, and its folder's group is the lab's and
// others may neither write it nor enter it (an owner who could reach the
// file could change its modes and write it). A record marked kept in any
// other file is shown as not kept, and the file is named once among the
// problems.

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "files/regular_file.h"
#include "journal/journal_reader.h"

namespace quiz::journal {

// The lab's group, as the package makes it; nothing where it is missing.
std::optional<unsigned> KeptJournalGroup();

// The rule above, for a file and its folder as they stand.
bool StandsKept(const struct stat& file, const struct stat& folder, std::optional<unsigned> labGroup);

// Judges the records of `lines`, read from `file` at `path`, by the rule.
void JudgeKept(const files::FileDescriptor& file, const std::filesystem::path& path, JournalLines& lines);

}  // namespace quiz::journal
