// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/journal_reader.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "files/file_errors.h"
#include "files/regular_file.h"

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

// What one file holds: its records in order, and its damaged lines.
struct FileRead {
  std::vector<RunRecord> records;
  std::vector<DamagedLine> damaged;
  std::string unreadable;
};

FileRead ReadFile(const fs::path& file) {
  FileRead read;
  // One file whole, then its lines as views: a journal of a computer is a
  // few megabytes, and a line at a time through a stream is slower. A file
  // not read whole is said to be so, never taken for a shorter one.
  std::string bytes;
  if (const int error = files::ReadWholeRegularFile(file, bytes); error != 0) {
    read.unreadable = file.string() + ": " + files::RussianErrorText(error);
    return read;
  }
  int number = 0;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
    const std::string_view line = std::string_view(bytes).substr(start, end - start);
    start = end + 1;
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    std::string reason;
    if (std::optional<RunRecord> record = FromJsonLine(line, reason)) {
      read.records.push_back(std::move(*record));
    } else {
      read.damaged.push_back({file, number, reason});
    }
  }
  return read;
}

}  // namespace

JournalsRead ReadJournals(std::span<const fs::path> paths) {
  JournalsRead read;
  std::vector<fs::path> files;
  std::unordered_set<std::string> filesRead;
  for (const fs::path& path : paths) {
    for (const fs::path& file : FilesOf(path, read.unreadable)) {
      std::error_code error;
      const fs::path canonical = fs::weakly_canonical(file, error);
      if (filesRead.insert((error ? file : canonical).string()).second)
        files.push_back(file);  // not the same file twice
    }
  }
  // A class's computers write a file each: the files are read side by side,
  // a few at a time, and taken in their order.
  const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  std::vector<FileRead> reads(files.size());
  std::atomic<std::size_t> next = 0;
  std::vector<std::thread> threads;
  for (std::size_t w = 0; w < std::min(workers, files.size()); ++w) {
    threads.emplace_back([&] {
      for (std::size_t i; (i = next++) < files.size();) reads[i] = ReadFile(files[i]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::unordered_set<std::string> seen;
  for (FileRead& file : reads) {
    if (!file.unreadable.empty()) read.unreadable.push_back(std::move(file.unreadable));
    std::ranges::move(file.damaged, std::back_inserter(read.damaged));
    for (RunRecord& record : file.records) {
      if (seen.insert(record.id).second) read.records.push_back(std::move(record));
    }
    file = {};
  }
  return read;
}

}  // namespace quiz::journal
