// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal_reader.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;

// The journal files of a path, in name order: the file itself, or every
// regular *.jsonl below a folder.
std::vector<fs::path> FilesOf(const fs::path& path, std::vector<std::string>& unreadable) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) {
    unreadable.push_back(path.string() + ": " + error.message());
    return {};
  }
  if (fs::is_regular_file(status)) return {path};
  if (!fs::is_directory(status)) {
    unreadable.push_back(path.string() + ": это не файл и не папка");
    return {};
  }
  std::vector<fs::path> files;
  fs::recursive_directory_iterator walk(path, fs::directory_options::skip_permission_denied, error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    if (walk->path().extension() == ".jsonl" && walk->is_regular_file(error)) files.push_back(walk->path());
  }
  if (error) unreadable.push_back(path.string() + ": " + error.message());
  std::ranges::sort(files);
  return files;
}

void ReadFile(const fs::path& file, std::unordered_set<std::string>& seen, JournalsRead& read) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    read.unreadable.push_back(file.string() + ": не открыть");
    return;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::string reason;
    std::optional<RunRecord> record = FromJsonLine(line, reason);
    if (!record) {
      read.damaged.push_back({file, number, reason});
      continue;
    }
    if (seen.insert(record->id).second) read.records.push_back(std::move(*record));
  }
}

}  // namespace

JournalsRead ReadJournals(std::span<const fs::path> paths) {
  JournalsRead read;
  std::unordered_set<std::string> seen;
  std::unordered_set<std::string> filesRead;
  for (const fs::path& path : paths) {
    for (const fs::path& file : FilesOf(path, read.unreadable)) {
      std::error_code error;
      const fs::path canonical = fs::weakly_canonical(file, error);
      if (!filesRead.insert((error ? file : canonical).string()).second) continue;  // the same file given twice
      ReadFile(file, seen, read);
    }
  }
  return read;
}

}  // namespace quiz::journal
