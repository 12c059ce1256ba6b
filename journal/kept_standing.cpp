// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/kept_standing.h"

#include <grp.h>

#include <algorithm>

namespace quiz::journal {

std::optional<unsigned> KeptJournalGroup() {
  // A failed lookup also gives null, so it counts as no group; only the number is copied out, as
  // the entry belongs to the C library.
  const struct group* group = ::getgrnam(QUIZ_KEEPER_GROUP);
  if (group == nullptr) return std::nullopt;
  return group->gr_gid;
}

bool StandsKept(const struct stat& file, const struct stat& folder, std::optional<unsigned> labGroup) {
  // Without a group to compare with, nothing passes.
  if (!labGroup) return false;
  const bool fileClosed = file.st_gid == *labGroup && (file.st_mode & S_IWOTH) == 0;
  // A folder of mode 0770 or 0774 passes, 0771 does not: others may list names but not enter.
  const bool folderClosed = folder.st_gid == *labGroup && (folder.st_mode & (S_IWOTH | S_IXOTH)) == 0;
  return fileClosed && folderClosed;
}

void JudgeKept(const files::FileDescriptor& file, const std::filesystem::path& path, JournalLines& lines) {
  const auto kept = std::ranges::find_if(lines.records, [](const RunRecord& record) { return record.kept; });
  if (kept == lines.records.end()) return;
  struct stat fileStatus {};
  struct stat folderStatus {};
  // A bare file name has an empty parent, which stat() would refuse.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  // fstat() judges the open file itself, whatever the path names by now; if either call fails, the
  // records lose their mark.
  const bool known = ::fstat(file.Get(), &fileStatus) == 0 && ::stat(folder.c_str(), &folderStatus) == 0;
  if (known && StandsKept(fileStatus, folderStatus, KeptJournalGroup())) return;
  // The two vectors run in parallel, so the first kept record's index finds its line.
  const int line = lines.lines[static_cast<std::size_t>(kept - lines.records.begin())];
  for (RunRecord& record : lines.records) record.kept = false;
  lines.damaged.push_back({path, line,
                           "запись помечена как защищённая, но её файл могли изменить ученики (файл и его папка "
                           "должны принадлежать группе " QUIZ_KEEPER_GROUP
                           " и быть закрыты для остальных): показана как незащищённая"});
}

}  // namespace quiz::journal
