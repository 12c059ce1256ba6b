// SPDX-License-Identifier: GPL-3.0-or-later
// Kept records on Windows: there is no keeper there yet and no group that
// closes a file to students, so no record read there is believed kept.
#include <algorithm>

#include "journal/kept_standing.h"

namespace quiz::journal {

void JudgeKept(const files::FileDescriptor&, const std::filesystem::path& path, JournalLines& lines) {
  const auto kept = std::ranges::find_if(lines.records, [](const RunRecord& record) { return record.kept; });
  if (kept == lines.records.end()) return;
  const int line = lines.lines[static_cast<std::size_t>(kept - lines.records.begin())];
  for (RunRecord& record : lines.records) record.kept = false;
  lines.damaged.push_back({path, line,
                           "запись помечена как защищённая, но на Windows хранителя тестов нет и её файл могли "
                           "изменить ученики: показана как незащищённая"});
}

}  // namespace quiz::journal
