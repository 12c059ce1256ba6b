// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/journal_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "files/file_errors.h"
#include "files/regular_file.h"
#include "journal/identity.h"
#include "journal/pending_store.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using files::FileDescriptor;

std::string Reason(int error) { return files::RussianErrorText(error); }

[[nodiscard]] std::optional<std::string> MakeFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  return error ? std::optional(Reason(error.value())) : std::nullopt;
}

// The exclusive lock of a lock file on this computer's disk.
struct Lock {
  FileDescriptor handle;
  bool busy = false;  // another holds it
  int error = 0;      // it could not be taken for another reason
  bool Held() const { return handle.IsOpen(); }
};

enum class Wait { kNo, kYes };

bool SameFile(int descriptor, const fs::path& path) {
  struct stat held {
  }, named{};
  return ::fstat(descriptor, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// A lock file that the holder before us removed is no one's lock any more:
// it is taken again under its name, so that two never think they hold it.
[[nodiscard]] Lock TakeLock(const fs::path& path, bool create, Wait wait) {
  for (int tries = 0; tries < 100; ++tries) {
    Lock lock;
    lock.handle = FileDescriptor(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0600));
    if (!lock.handle.IsOpen()) return {{}, false, errno};
    int locked = 0;
    do {
      locked = ::flock(lock.handle.Get(), LOCK_EX | (wait == Wait::kNo ? LOCK_NB : 0));
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) return errno == EWOULDBLOCK ? Lock{{}, true, 0} : Lock{{}, false, errno};
    if (SameFile(lock.handle.Get(), path)) return lock;
    if (!create) return {{}, false, ENOENT};
  }
  return {{}, true, 0};
}

// How long a delivery waits for another delivery as the same writer (the
// same window's record before) before it becomes a writer of its own: one
// that ends meanwhile leaves the window's records in one file, in the order
// they were kept; one that hangs on a share holds this one no longer.
constexpr auto kWriterPatience = std::chrono::seconds(3);

[[nodiscard]] Lock TakeWriterLock(const fs::path& path) {
  const auto giveUp = std::chrono::steady_clock::now() + kWriterPatience;
  for (;;) {
    Lock lock = TakeLock(path, true, Wait::kNo);
    if (lock.Held() || !lock.busy || std::chrono::steady_clock::now() >= giveUp) return lock;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A writer's journal file opened, or why not.
struct OpenedJournal {
  FileDescriptor file;
  int error = 0;              // errno of a failed open or look
  const char* odd = nullptr;  // in its place is no plain file of ours
  std::optional<std::string> Failure() const {
    if (odd != nullptr) return std::string(odd);
    if (error != 0) return Reason(error);
    return std::nullopt;
  }
};

// Opens a writer's journal file, never through a link: a link in its place
// (another user's, pointing at a file of ours) leaves the records waiting.
[[nodiscard]] OpenedJournal OpenJournalFile(const fs::path& path, bool create) {
  OpenedJournal opened;
  opened.file =
      FileDescriptor(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | (create ? O_CREAT : 0), 0644));
  struct stat status {};
  if (!opened.file.IsOpen()) {
    if (errno == ELOOP) opened.odd = "на месте файла журнала стоит символьная ссылка";
    opened.error = errno;
  } else if (::fstat(opened.file.Get(), &status) != 0) {
    opened.error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    opened.odd = "на месте файла журнала не обычный файл";
  } else if (status.st_nlink > 1) {
    // A second name is a hard link another may have made to a file of theirs.
    opened.odd = "у файла журнала есть другие имена (жёсткие ссылки)";
  }
  if (opened.Failure()) opened.file = FileDescriptor();
  return opened;
}

// The record id a line carries, or nothing. Only the id is looked at: a
// record's content is the reader's to judge, and a record taken for not
// written because of it would be written again and again.
std::optional<std::string> IdOf(std::string_view line) {
  const nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  const auto id = value.find("id");
  if (id == value.end() || !id->is_string()) return std::nullopt;
  return id->get<std::string>();
}

// What a writer's journal file holds: the ids of its whole lines, and where
// the next line goes.
struct FileState {
  std::set<std::string> ids;
  off_t end = 0;
  bool needsLineEnd = false;  // a torn last line that could not be cut back
  bool changed = false;       // cut back, to be synced
};

// Reads a writer's journal file and cuts back a torn last line, which only
// this writer could have left: the record it was is still pending.
[[nodiscard]] std::optional<std::string> ReadWriterFile(const FileDescriptor& file, FileState& state) {
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) return Reason(errno);
  std::string bytes;
  if (const int error = files::ReadUpTo(file, bytes, static_cast<std::size_t>(status.st_size), std::string::npos)) {
    return Reason(error);
  }
  const std::size_t lastEnd = bytes.rfind('\n');
  const std::size_t whole = lastEnd == std::string::npos ? 0 : lastEnd + 1;
  for (std::size_t start = 0; start < whole;) {
    const std::size_t end = bytes.find('\n', start);
    if (std::optional<std::string> id = IdOf(std::string_view(bytes).substr(start, end - start))) {
      state.ids.insert(std::move(*id));
    }
    start = end + 1;
  }
  state.end = static_cast<off_t>(bytes.size());
  if (whole < bytes.size()) {
    if (::ftruncate(file.Get(), static_cast<off_t>(whole)) == 0) {
      state.end = static_cast<off_t>(whole);
      state.changed = true;
    } else {
      state.needsLineEnd = true;
    }
  }
  return std::nullopt;
}

// Writes all of bytes at `at`: the one writer of a file knows where its end
// is, and a share's emulation of O_APPEND is not relied on.
[[nodiscard]] int WriteAllAt(int descriptor, std::string_view bytes, off_t at) {
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(descriptor, bytes.data(), bytes.size(), at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written == 0 ? ENOSPC : errno;
    bytes.remove_prefix(static_cast<std::size_t>(written));
    at += written;
  }
  return 0;
}

// Writes the lines at the file's end after a line end if one is needed,
// and syncs the file; nothing to write still syncs a cut.
[[nodiscard]] std::optional<std::string> WriteAndSync(const FileDescriptor& file, const FileState& state,
                                                      std::string lines) {
  if (lines.empty() && !state.changed && !state.needsLineEnd) return std::nullopt;
  if (state.needsLineEnd) lines.insert(lines.begin(), '\n');
  if (const int error = WriteAllAt(file.Get(), lines, state.end)) return Reason(error);
  if (::fsync(file.Get()) != 0) return Reason(errno);
  return std::nullopt;
}

// A record a delivery has taken: its line and id.
struct Taken {
  fs::path path;
  std::string line;
  std::string id;
};

// Reads a taken record back; one that is not a whole record is put aside
// in damaged/ (never delivered, never removed), one that cannot be read
// stays where it is.
std::optional<Taken> ReadTaken(const PendingStore& store, const fs::path& path) {
  Taken taken{path, {}, {}};
  if (files::ReadWholeRegularFile(path, taken.line) != 0) return std::nullopt;
  std::optional<std::string> id;
  if (!taken.line.empty() && taken.line.back() == '\n' && taken.line.find('\n') == taken.line.size() - 1) {
    id = IdOf(std::string_view(taken.line).substr(0, taken.line.size() - 1));
  }
  if (!id) {
    std::error_code error;
    fs::create_directories(store.Damaged(), error);
    ::rename(path.c_str(), (store.Damaged() / path.filename()).c_str());
    return std::nullopt;
  }
  taken.id = std::move(*id);
  return taken;
}

std::vector<Taken> ReadAllTaken(const PendingStore& store, const fs::path& folder) {
  std::vector<Taken> all;
  for (const std::string& name : store.Names(folder)) {
    if (std::optional<Taken> taken = ReadTaken(store, folder / name)) all.push_back(std::move(*taken));
  }
  return all;
}

// The records of a delivery that ended before letting go of them (killed,
// the share gone mid-write, a failed sync) are finished in its own file:
// a torn last line is cut back and those not whole in it are written after
// the whole ones, as that delivery wrote them. A share may show the file
// without what that delivery sent and write it later (sshfs): the same
// lines at the same place then land on themselves, where records sent
// again through another file would be there twice, and its torn line for
// good. Only when its file is gone, or no plain file of ours any more, do
// its records go back to new/. The caller holds the writer's lock. True
// when nothing of it is left.
[[nodiscard]] std::optional<std::string> SettleWriter(const JournalPlace& place, const PendingStore& store,
                                                      const std::string& stem, bool& settled) {
  const fs::path taken = store.Delivering() / stem;
  const std::vector<Taken> records = ReadAllTaken(store, taken);
  bool finished = false;
  if (!records.empty()) {
    const OpenedJournal opened = OpenJournalFile(place.folder / (stem + ".jsonl"), false);
    if (opened.odd == nullptr && opened.error != 0 && opened.error != ENOENT) return opened.Failure();
    if (opened.file.IsOpen()) {
      FileState state;
      if (std::optional<std::string> failed = ReadWriterFile(opened.file, state)) return failed;
      std::string lines;
      for (const Taken& record : records) {
        if (state.ids.insert(record.id).second) lines += record.line;
      }
      if (std::optional<std::string> failed = WriteAndSync(opened.file, state, std::move(lines))) return failed;
      finished = true;
    }
  }
  for (const Taken& record : records) {
    if (finished) {
      ::unlink(record.path.c_str());
    } else {
      ::rename(record.path.c_str(), (store.New() / record.path.filename()).c_str());
    }
  }
  SyncFolder(store.New());
  std::error_code error;
  fs::remove(taken, error);  // only when empty: a record that could not be read stays taken
  settled = !fs::exists(taken, error);
  return std::nullopt;
}

// Settles every writer whose delivery has ended, on this computer, for this
// folder; writers still delivering are left to it.
[[nodiscard]] std::optional<std::string> SettleOthers(const JournalPlace& place, const PendingStore& store,
                                                      const std::string& ownStem) {
  constexpr std::string_view kLock = ".lock";
  for (const std::string& entry : store.Names(store.Delivering())) {
    if (entry.size() <= kLock.size() || entry.compare(entry.size() - kLock.size(), kLock.size(), kLock) != 0) continue;
    const std::string stem = entry.substr(0, entry.size() - kLock.size());
    if (stem == ownStem) continue;
    const Lock lock = TakeLock(store.Delivering() / entry, false, Wait::kNo);
    if (!lock.Held()) continue;
    bool settled = false;
    if (std::optional<std::string> failed = SettleWriter(place, store, stem, settled)) return failed;
    if (settled) ::unlink((store.Delivering() / entry).c_str());
  }
  return std::nullopt;
}

// Takes every record waiting in new/ into this delivery's folder; a record
// another delivery took first is simply not there any more.
void TakeWaiting(const PendingStore& store, const fs::path& mine) {
  for (const std::string& name : store.Names(store.New())) {
    ::rename((store.New() / name).c_str(), (mine / name).c_str());
  }
  SyncFolder(mine);
  SyncFolder(store.New());
}

// One delivery as one writer: see journal_file.h.
[[nodiscard]] std::optional<std::string> DeliverOnce(const JournalPlace& place, const PendingStore& store,
                                                     std::string writer, const std::optional<std::string>& unkept) {
  if (std::optional<std::string> failed = store.Make()) return failed;
  Lock own;
  std::string stem;
  for (;;) {
    stem = JournalFileName(place.host, place.user, writer);
    stem.resize(stem.size() - std::string_view(".jsonl").size());
    own = TakeWriterLock(store.Delivering() / (stem + ".lock"));
    if (own.Held()) break;
    if (!own.busy) return Reason(own.error);
    writer = NewWriterId();  // that writer is still delivering: this delivery is a writer of its own
  }
  if (place.makeFolder) {
    if (std::optional<std::string> failed = MakeFolder(place.folder)) return failed;
  }
  // The own file first: if the share is not there, nothing is settled
  // against a folder that only seems empty.
  const OpenedJournal opened = OpenJournalFile(place.folder / (stem + ".jsonl"), true);
  if (std::optional<std::string> failed = opened.Failure()) return failed;
  const FileDescriptor& file = opened.file;
  FileState state;
  if (std::optional<std::string> failed = ReadWriterFile(file, state)) return failed;
  if (std::optional<std::string> failed = SettleOthers(place, store, stem)) return failed;

  const fs::path mine = store.Delivering() / stem;
  std::error_code error;
  fs::create_directory(mine, error);
  if (error) return Reason(error.value());
  TakeWaiting(store, mine);
  std::string lines;
  const std::vector<Taken> records = ReadAllTaken(store, mine);
  for (const Taken& record : records) {
    if (state.ids.insert(record.id).second) lines += record.line;
  }
  if (unkept) {
    const std::optional<std::string> id = IdOf(std::string_view(*unkept).substr(0, unkept->size() - 1));
    if (!id || state.ids.insert(*id).second) lines += *unkept;
  }
  if (std::optional<std::string> failed = WriteAndSync(file, state, lines)) return failed;
  for (const Taken& record : records) ::unlink(record.path.c_str());
  SyncFolder(mine);
  return std::nullopt;
}

}  // namespace

fs::path LocalJournalFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  const fs::path base = data != nullptr && *data == '/'    ? fs::path(data)
                        : home != nullptr && *home != '\0' ? fs::path(home) / ".local/share"
                                                           : fs::temp_directory_path();
  return base / "training-exam" / "journal";
}

Appended Deliver(const JournalPlace& place, const std::string& writer, const std::string& watched,
                 const std::optional<std::string>& unkept) {
  const PendingStore store(place.localFolder, place.folder);
  store.AdoptEarlierPending();
  for (int round = 0; round < 4; ++round) {
    if (std::optional<std::string> failed = DeliverOnce(place, store, writer, round == 0 ? unkept : std::nullopt)) {
      return {false, !watched.empty() && store.Locate(watched).has_value(), *failed};
    }
    if (watched.empty()) return {true, false, {}};
    const std::optional<fs::path> at = store.Locate(watched);
    if (!at) return {true, false, {}};
    if (at->parent_path() == store.Damaged()) {
      return {false, true, "запись на этом компьютере повреждена и отложена в " + at->string()};
    }
    // Another delivery of this computer has it: its outcome is the record's,
    // once that delivery lets go of its lock (taken only to wait, let go at once).
    if (at->parent_path().parent_path() == store.Delivering()) {
      static_cast<void>(TakeLock(fs::path(at->parent_path().native() + ".lock"), false, Wait::kYes));
    }
  }
  return {false, true, "её доставка не закончилась"};
}

Appended AppendRecord(const JournalPlace& place, const RunRecord& record) {
  const std::string line = ToJsonLine(record) + "\n";
  const PendingStore::Kept kept = PendingStore(place.localFolder, place.folder).Keep(line);
  if (!kept.name.empty()) return Deliver(place, ProcessWriterId(), kept.name, std::nullopt);
  Appended appended = Deliver(place, ProcessWriterId(), {}, line);
  if (!appended.toJournal) appended.reason += "; на этом компьютере: " + kept.reason;
  return appended;
}

}  // namespace quiz::journal
