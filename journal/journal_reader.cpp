// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/journal_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "files/file_errors.h"
#include "files/printable_text.h"
#include "files/regular_file.h"
#include "journal/journal_file.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using files::FileDescriptor;

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::string Reason(int error) { return files::RussianErrorText(error); }

// The same for a folder, which is no file to the one who reads the message.
std::string FolderReason(int error) {
  return error == EACCES || error == EPERM ? "нет доступа к папке" : Reason(error);
}

// A folder the walk went into, as a name below its parent: a chain of
// folders of any depth is held once, not as a path a level, and a path is
// made only for a message that names it.
struct Folder {
  const Folder* parent;  // nothing for a path as it was given
  fs::path name;
};

fs::path PathOf(const Folder* folder) {
  std::vector<const Folder*> chain;
  for (; folder != nullptr; folder = folder->parent) chain.push_back(folder);
  fs::path path;
  for (auto level = chain.rbegin(); level != chain.rend(); ++level) path /= (*level)->name;
  return path;
}

// What one file holds: its records with their line numbers, and the lines
// not counted.
struct FileRead {
  const Folder* folder;
  fs::path name;
  fs::path Path() const { return folder ? PathOf(folder) / name : name; }
  std::vector<RunRecord> records;
  std::vector<int> lines;
  std::vector<DamagedLine> damaged;
  std::optional<std::string> unreadable;
};

void ParseFile(FileDescriptor file, std::size_t size, FileRead& read) {
  // One file whole, then its lines as views: a journal of a computer is a
  // few megabytes, and a line at a time through a stream is slower. A file
  // not read whole is said to be so, never taken for a shorter one.
  std::string bytes;
  if (const int error = files::ReadUpTo(file, bytes, size, std::string::npos)) {
    read.unreadable = Reason(error);
    return;
  }
  file.Close();
  JournalLines lines = ReadJournalLines(bytes, read.name.filename().string(), 0);
  if (!lines.damaged.empty()) {
    const fs::path path = read.Path();
    for (DamagedLine& damaged : lines.damaged) damaged.file = path;
  }
  read.records = std::move(lines.records);
  read.lines = std::move(lines.lines);
  read.damaged = std::move(lines.damaged);
}

// Files handed from the walk to the readers, a few at a time, so that the
// walk never holds more than a handful of descriptors whatever it finds.
class ReadQueue {
 public:
  explicit ReadQueue(std::size_t workers) : capacity_(2 * workers) {
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~ReadQueue() { Finish(); }

  // The walk's one writer adds the file's place to `reads`; the readers
  // fill it in. A deque keeps every element where it is as it grows.
  void Add(FileDescriptor file, std::size_t size, const Folder* folder, fs::path name, std::deque<FileRead>& reads) {
    reads.push_back(
        {.folder = folder, .name = std::move(name), .records = {}, .lines = {}, .damaged = {}, .unreadable = {}});
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return jobs_.size() < capacity_; });
    jobs_.push_back({std::move(file), size, &reads.back()});
    ready_.notify_one();
  }

  void Finish() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

 private:
  struct Job {
    FileDescriptor file;
    std::size_t size;
    FileRead* read;
  };

  void Work() {
    for (;;) {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return done_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      room_.notify_one();
      lock.unlock();
      ParseFile(std::move(job.file), job.size, *job.read);
    }
  }

  std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<Job> jobs_;
  bool done_ = false;
  std::vector<std::thread> threads_;
};

bool IsJournalName(std::string_view name) { return name.size() > 6 && name.ends_with(".jsonl"); }

// The walk down a folder. It holds the descriptor of the folder it is in and
// no other: going down opens a folder below, going up opens ".." and checks
// that it is the folder it came from, so a chain of folders of any depth is
// read whole under any limit of open files and of path length.
class FolderWalk {
 public:
  // The folders go to `folders`, which the files read keep naming after the walk.
  FolderWalk(JournalsRead& read, ReadQueue& queue, std::deque<FileRead>& reads, std::deque<Folder>& folders)
      : read_(read), queue_(queue), reads_(reads), folders_(folders) {}

  void Walk(FileDescriptor root, const struct stat& status, const fs::path& path) {
    std::vector<Level> levels;
    FileDescriptor here = std::move(root);
    read_.foldersRead.insert(IdentityOf(status));
    const Folder* top = &folders_.emplace_back(Folder{nullptr, path});
    levels.push_back({IdentityOf(status), top, List(here, top), 0});
    while (!levels.empty()) {
      Level& level = levels.back();
      if (level.next == level.folders.size()) {
        levels.pop_back();
        if (!levels.empty() && !GoUp(here, levels.back())) {
          read_.unreadable.push_back({path, "папку переместили во время чтения: прочитана не вся"});
          return;
        }
        continue;
      }
      const std::string& name = level.folders[level.next++];
      FileDescriptor child(::openat(here.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      struct stat childStatus {};
      if (!child.IsOpen() || ::fstat(child.Get(), &childStatus) != 0) {
        read_.unreadable.push_back({PathOf(level.folder) / name, FolderReason(errno)});
        continue;
      }
      if (!read_.foldersRead.insert(IdentityOf(childStatus)).second) continue;  // read already, by another way
      const Folder* below = &folders_.emplace_back(Folder{level.folder, name});
      std::vector<std::string> folders = List(child, below);
      here = std::move(child);
      levels.push_back({IdentityOf(childStatus), below, std::move(folders), 0});
    }
  }

  // A file named on the command line, read whatever its name, or one found
  // in a folder.
  void AddFile(FileDescriptor file, const struct stat& status, const Folder* folder, const fs::path& name) {
    if (!read_.filesRead.insert(IdentityOf(status)).second) return;  // the same file twice
    queue_.Add(std::move(file), static_cast<std::size_t>(status.st_size), folder, name, reads_);
  }

 private:
  struct Level {
    FileIdentity identity;
    const Folder* folder;
    std::vector<std::string> folders;  // to go down into, in name order
    std::size_t next;
  };

  // Hands on the folder's journal files, in name order, and gives its
  // folders to go down into.
  std::vector<std::string> List(const FileDescriptor& folder, const Folder* place) {
    std::vector<std::string> names;
    DIR* listing = nullptr;
    if (const int copy = ::dup(folder.Get()); copy < 0 || (listing = ::fdopendir(copy)) == nullptr) {
      const int error = errno;
      if (copy >= 0) ::close(copy);
      read_.unreadable.push_back({PathOf(place), FolderReason(error)});
      return {};
    }
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
      errno = 0;
    }
    if (errno != 0) read_.unreadable.push_back({PathOf(place), FolderReason(errno) + ": папка прочитана не вся"});
    ::closedir(listing);
    std::ranges::sort(names);
    std::vector<std::string> folders;
    for (std::string& name : names) {
      struct stat status {};
      if (::fstatat(folder.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (IsJournalName(name)) read_.unreadable.push_back({PathOf(place) / name, Reason(errno)});
        continue;
      }
      if (S_ISDIR(status.st_mode)) {
        folders.push_back(std::move(name));
      } else if (IsJournalName(name)) {
        OpenJournal(folder, place, name, S_ISLNK(status.st_mode));
      } else if (S_ISLNK(status.st_mode) && ::fstatat(folder.Get(), name.c_str(), &status, 0) == 0 &&
                 S_ISDIR(status.st_mode)) {
        // A link may lead anywhere, all of the disk or round in a circle.
        read_.unreadable.push_back({PathOf(place) / name, kFolderLink});
      }
    }
    return folders;
  }

  void OpenJournal(const FileDescriptor& folder, const Folder* place, const std::string& name, bool link) {
    // Non-blocking, so that a pipe in a journal's place is refused at once.
    FileDescriptor file(::openat(folder.Get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0) {
      read_.unreadable.push_back({PathOf(place) / name, Reason(errno)});
    } else if (S_ISDIR(status.st_mode)) {
      if (link) read_.unreadable.push_back({PathOf(place) / name, kFolderLink});
    } else if (!S_ISREG(status.st_mode)) {
      read_.unreadable.push_back({PathOf(place) / name, "это не обычный файл"});
    } else {
      AddFile(std::move(file), status, place, name);
    }
  }

  // Up from `here` to the folder of `level`, which must be what ".." is.
  bool GoUp(FileDescriptor& here, const Level& level) {
    FileDescriptor parent(::openat(here.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (!parent.IsOpen() || ::fstat(parent.Get(), &status) != 0 || IdentityOf(status) != level.identity) return false;
    here = std::move(parent);
    return true;
  }

  static constexpr const char* kFolderLink = "ссылка на папку: по ней не читается, укажите саму папку";

  JournalsRead& read_;
  ReadQueue& queue_;
  std::deque<FileRead>& reads_;
  std::deque<Folder>& folders_;  // each where it was made, for the files that name it
};

// Every record once: an exact copy is passed over, a different record under
// a known id is a conflict, and the first read stands.
void TakeRecords(std::deque<FileRead>& reads, JournalsRead& read) {
  struct First {
    std::size_t record;
    const FileRead* file;
    int line;
  };
  std::size_t total = 0;
  for (const FileRead& file : reads) total += file.records.size();
  // Room for every record at once, so that the ids the map views stay where they are.
  read.records.reserve(total);
  std::unordered_map<std::string_view, First> seen(total);
  for (FileRead& file : reads) {
    if (file.unreadable) read.unreadable.push_back({file.Path(), std::move(*file.unreadable)});
    std::ranges::move(file.damaged, std::back_inserter(read.damaged));
    for (std::size_t i = 0; i < file.records.size(); ++i) {
      RunRecord& record = file.records[i];
      const auto known = seen.find(record.id);
      if (known == seen.end()) {
        read.records.push_back(std::move(record));
        seen.emplace(read.records.back().id, First{read.records.size() - 1, &file, file.lines[i]});
      } else if (read.records[known->second.record] != record) {
        read.damaged.push_back({file.Path(), file.lines[i],
                                "запись с тем же id, что в " + known->second.file->Path().string() + ":" +
                                    std::to_string(known->second.line) + ", но другая: взята та"});
      }
    }
    file.records = {};
  }
}

}  // namespace

JournalLines ReadJournalLines(std::string_view bytes, std::string_view name, int linesBefore) {
  JournalLines read;
  int number = linesBefore;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
    const std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    std::string reason;
    std::optional<RunRecord> record = FromJsonLine(line, reason);
    if (record && !IsFileOfRecord(name, *record)) {
      reason = "запись компьютера «" + files::PrintableText(record->host, 40) + "» и пользователя «" +
               files::PrintableText(record->user, 40) + "» в файле другого: не учтена";
      record.reset();
    }
    if (record) {
      read.records.push_back(std::move(*record));
      read.lines.push_back(number);
    } else {
      read.damaged.push_back({{}, number, std::move(reason)});
    }
  }
  return read;
}

bool IsFileOfRecord(std::string_view fileName, const RunRecord& record) {
  // "<host>-<user>-<writer>.jsonl", or "<host>-<user>.jsonl" as earlier versions named it.
  const std::string prefix = JournalFilePrefix(record.host, record.user);
  if (!fileName.ends_with(".jsonl")) return false;
  if (fileName.starts_with(prefix)) return fileName.size() > prefix.size() + std::string_view(".jsonl").size();
  return fileName == prefix.substr(0, prefix.size() - 1) + ".jsonl";
}

JournalsRead ReadJournals(std::span<const fs::path> paths) {
  JournalsRead read;
  std::deque<Folder> folders;
  std::deque<FileRead> reads;
  {
    // A class's computers write a file each: the files are read side by
    // side, a few at a time, while the walk goes on.
    ReadQueue queue(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8));
    FolderWalk walk(read, queue, reads, folders);
    for (const fs::path& path : paths) {
      FileDescriptor opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
      struct stat status {};
      if (!opened.IsOpen() || ::fstat(opened.Get(), &status) != 0) {
        read.unreadable.push_back({path, Reason(errno)});
      } else if (S_ISDIR(status.st_mode)) {
        walk.Walk(std::move(opened), status, path);
      } else if (S_ISREG(status.st_mode)) {
        walk.AddFile(std::move(opened), status, nullptr, path);
      } else {
        read.unreadable.push_back({path, "это не файл и не папка"});
      }
    }
    queue.Finish();
  }
  TakeRecords(reads, read);
  return read;
}

std::optional<std::string> ReportTargetProblem(const fs::path& target, const JournalsRead& read) {
  if (IsJournalName(target.filename().string())) {
    return "отчёт не пишется в файл .jsonl: его приняли бы за журнал";
  }
  struct stat status {};
  if (::stat(target.c_str(), &status) == 0) {
    if (read.filesRead.contains(IdentityOf(status))) return "это файл журнала, который читается";
    if (read.foldersRead.contains(IdentityOf(status))) return "это папка журналов, которая читается";
  }
  // Up from the folder it would stand in, as the system goes up: through
  // every link, to the root. A link in the target's place is written
  // through, so the folder it leads to is the one that counts.
  fs::path resolved = target;
  std::error_code error;
  for (int hops = 0; hops < 40 && fs::is_symlink(resolved, error); ++hops) {
    const fs::path named = fs::read_symlink(resolved, error);
    if (error) break;
    resolved = named.is_absolute() ? named : resolved.parent_path() / named;
  }
  fs::path folder = fs::absolute(resolved).parent_path();
  FileDescriptor here;
  for (; !here.IsOpen() && !folder.empty(); folder = folder.parent_path()) {
    here = FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder == folder.parent_path()) break;
  }
  while (here.IsOpen() && ::fstat(here.Get(), &status) == 0) {
    if (read.foldersRead.contains(IdentityOf(status))) return "это внутри папки журналов, которая читается";
    FileDescriptor parent(::openat(here.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat above {};
    if (!parent.IsOpen() || ::fstat(parent.Get(), &above) != 0 || IdentityOf(above) == IdentityOf(status)) break;
    here = std::move(parent);
  }
  return std::nullopt;
}

}  // namespace quiz::journal
