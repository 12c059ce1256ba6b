// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading the journals of a class: every journal file in the paths given
// (files, or folders searched for *.jsonl), each line a record. A damaged
// line is reported with its file and line and the rest still counts; a
// record read twice (a pending record brought over again, the same file
// given twice) counts once.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "journal/run_record.h"

namespace quiz::journal {

struct DamagedLine {
  std::filesystem::path file;
  int line = 0;
  std::string reason;
};

struct JournalsRead {
  std::vector<RunRecord> records;  // in the order read, files in name order
  std::vector<DamagedLine> damaged;
  std::vector<std::string> unreadable;  // "PATH: reason" for a path that could not be read
};

JournalsRead ReadJournals(std::span<const std::filesystem::path> paths);

}  // namespace quiz::journal
