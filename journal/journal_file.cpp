// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/journal_file.h"

// The delivery, the same on Linux and Windows: what it asks of the system
// is in journal/store_system.h and journal/writer_file.h.
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#include "files/file_errors.h"
#include "files/regular_file.h"
#include "journal/identity.h"
#include "journal/pending_store.h"
#include "journal/store_system.h"
#include "journal/writer_file.h"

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

// How long a delivery waits for another delivery as the same writer (the
// same window's record before) before it becomes a writer of its own: one
// that ends meanwhile leaves the window's records in one file, in the order
// they were kept; one that hangs on a share holds this one no longer.
constexpr auto kWriterPatience = std::chrono::seconds(3);

[[nodiscard]] Lock TakeWriterLock(const fs::path& path, bool create) {
  const auto giveUp = std::chrono::steady_clock::now() + kWriterPatience;
  for (;;) {
    Lock lock = TakeLock(path, create, Wait::kNo);
    if (lock.Held() || !lock.busy || std::chrono::steady_clock::now() >= giveUp) return lock;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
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
    MoveEntry(path, store.Damaged() / path.filename());
    return std::nullopt;
  }
  taken.id = std::move(*id);
  return taken;
}

std::vector<Taken> ReadAllTaken(const PendingStore& store, const fs::path& folder) {
  std::vector<Taken> all;
  for (const std::string& name : store.Names(folder)) {
    if (std::optional<Taken> taken = ReadTaken(store, folder / NamePart(name))) all.push_back(std::move(*taken));
  }
  return all;
}

// A writer of this computer for this folder: its lock, and what it left.
fs::path LockOf(const PendingStore& store, const std::string& stem) {
  return store.Delivering() / NamePart(stem + ".lock");
}
fs::path LeftOf(const PendingStore& store, const std::string& stem) {
  return store.Delivering() / NamePart(stem + ".left");
}
fs::path MadeOnOf(const PendingStore& store, const std::string& stem) {
  return store.Delivering() / NamePart(stem + ".computer");
}
fs::path TakenOf(const PendingStore& store, const std::string& stem) { return store.Delivering() / NamePart(stem); }

// The writers this computer keeps for the folder, of this host and user,
// by their locks in delivering/.
std::vector<std::string> KnownWriters(const PendingStore& store, const std::string& prefix) {
  constexpr std::string_view kLock = ".lock";
  std::vector<std::string> stems;
  for (const std::string& entry : store.Names(store.Delivering())) {
    if (entry.size() > kLock.size() && entry.ends_with(kLock) && entry.starts_with(prefix)) {
      stems.push_back(entry.substr(0, entry.size() - kLock.size()));
    }
  }
  return stems;
}

// The records of a delivery that ended before letting go of them (killed,
// the share gone mid-write, a failed sync) are finished in its own file:
// a torn last line is cut back and those not whole in it are written after
// the whole ones, as that delivery wrote them. A share may show the file
// without what that delivery sent and write it later (sshfs): the same
// lines at the same place then land on themselves, where records sent
// again through another file would be there twice, and its torn line for
// good. Only when its file is gone, or not the file the writer left any
// more (that entry is left alone), do its records go back to new/. The
// caller holds the writer's lock. True when nothing of it is left.
[[nodiscard]] std::optional<std::string> SettleWriter(const OpenedFolder& folder, const PendingStore& store,
                                                      const std::string& stem, bool& settled) {
  const fs::path taken = TakenOf(store, stem);
  const std::vector<Taken> records = ReadAllTaken(store, taken);
  bool finished = false;
  if (!records.empty()) {
    LeftAs left = ReadLeftAs(LeftOf(store, stem));
    const OpenedJournal opened = OpenWriterFile(folder, stem + ".jsonl", left, true);
    if (opened.odd == nullptr && opened.error != 0 && opened.error != ENOENT) return opened.Failure();
    if (opened.file.IsOpen()) {
      FileState state;
      if (std::optional<std::string> failed = ReadWriterFile(opened.file, state)) return failed;
      std::string lines;
      for (const Taken& record : records) {
        if (state.ids.insert(record.id).second) lines += record.line;
      }
      if (std::optional<std::string> failed = WriteAndSync(opened.file, state, std::move(lines), left)) return failed;
      static_cast<void>(KeepLeftAs(LeftOf(store, stem), left));
      finished = true;
    }
  }
  for (const Taken& record : records) {
    if (finished) {
      RemoveEntry(record.path);
    } else {
      MoveEntry(record.path, store.New() / record.path.filename());
    }
  }
  SyncFolder(store.New());
  std::error_code error;
  fs::remove(taken, error);  // only when empty: a record that could not be read stays taken
  settled = !fs::exists(taken, error);
  return std::nullopt;
}

// A writer let go of for good: its records back to new/ (it holds none
// once settled), its lock and note removed. Its file, whatever it is now,
// is left where it is.
[[nodiscard]] std::optional<std::string> Retire(const OpenedFolder& folder, const PendingStore& store,
                                                const std::string& stem) {
  bool settled = false;
  if (std::optional<std::string> failed = SettleWriter(folder, store, stem, settled)) return failed;
  if (!settled) return std::nullopt;
  RemoveEntry(MadeOnOf(store, stem));
  RemoveEntry(LeftOf(store, stem));
  RemoveEntry(LockOf(store, stem));
  return std::nullopt;
}

// A writer kept in a store that came with a disk image from another
// computer, or one this computer cannot prove its own: that computer may
// write its file still, so it is never written here, not even to finish a
// delivery of it cut short. Its records go back to new/, for a writer of
// this computer (where they were written already, the copies are exact,
// and the report counts them once); its notes are removed. The caller
// holds its lock.
void Forsake(const PendingStore& store, const std::string& stem) {
  const fs::path taken = TakenOf(store, stem);
  for (const std::string& name : store.Names(taken)) {
    MoveEntry(taken / NamePart(name), store.New() / NamePart(name));
  }
  SyncFolder(store.New());
  std::error_code error;
  fs::remove(taken, error);
  if (fs::exists(taken, error)) return;
  RemoveEntry(MadeOnOf(store, stem));
  RemoveEntry(LeftOf(store, stem));
  RemoveEntry(LockOf(store, stem));
}

// What this computer is, and which writer id this delivery makes: a
// writer is this computer's when it was made on it, or when it is the one
// this process makes (random, no clone has it), whatever the marks say.
struct Maker {
  std::vector<std::string> marks;
  std::string freshStem;
  bool Made(const PendingStore& store, const std::string& stem) const {
    return stem == freshStem || MadeOn(MadeOnOf(store, stem), marks);
  }
};

// Lets go of a writer for good, as this computer's or as another's. The
// caller holds its lock.
[[nodiscard]] std::optional<std::string> LetGo(const OpenedFolder& folder, const PendingStore& store,
                                               const Maker& maker, const std::string& stem) {
  if (maker.Made(store, stem)) return Retire(folder, store, stem);
  Forsake(store, stem);
  return std::nullopt;
}

// Settles every other writer of this computer whose delivery has ended,
// and lets it go: a computer writes one file a folder in normal use.
// Writers still delivering are left to it.
[[nodiscard]] std::optional<std::string> SettleOthers(const JournalPlace& place, const OpenedFolder& folder,
                                                      const PendingStore& store, const Maker& maker,
                                                      const std::string& ownStem) {
  for (const std::string& stem : KnownWriters(store, JournalFilePrefix(place.host, place.user))) {
    if (stem == ownStem) continue;
    const Lock lock = TakeLock(LockOf(store, stem), false, Wait::kNo);
    if (!lock.Held()) continue;
    if (std::optional<std::string> failed = LetGo(folder, store, maker, stem)) return failed;
  }
  return std::nullopt;
}

// Takes every record waiting in new/ into this delivery's folder; a record
// another delivery took first is simply not there any more.
void TakeWaiting(const PendingStore& store, const fs::path& mine) {
  for (const std::string& name : store.Names(store.New())) {
    MoveEntry(store.New() / NamePart(name), mine / NamePart(name));
  }
  SyncFolder(mine);
  SyncFolder(store.New());
}

// The writer a delivery writes as, its lock held; its file open, or not
// there yet (made with its first line, so that no empty file is left).
struct Writer {
  std::string stem;
  Lock lock;
  LeftAs left;
  OpenedJournal opened;
};

std::string StemOf(const JournalPlace& place, const std::string& id) {
  std::string stem = JournalFileName(place.host, place.user, id);
  stem.resize(stem.size() - std::string_view(".jsonl").size());
  return stem;
}

// Whether the writer, its lock held, may write on: its file is the one it
// left, or none yet. A failure that is the share's (not an odd entry) is
// the delivery's.
[[nodiscard]] std::optional<std::string> Judge(const OpenedFolder& folder, const PendingStore& store, Writer& writer,
                                               bool& usable) {
  std::error_code error;
  const bool cutShort = !fs::is_empty(TakenOf(store, writer.stem), error) && !error;
  writer.left = ReadLeftAs(LeftOf(store, writer.stem));
  writer.opened = OpenWriterFile(folder, writer.stem + ".jsonl", writer.left, cutShort);
  usable = writer.opened.odd == nullptr && (writer.opened.error == 0 || writer.opened.error == ENOENT);
  if (writer.opened.odd == nullptr && !usable) return writer.opened.Failure();
  return std::nullopt;
}

// The writer for this delivery: the first of this computer's own whose
// lock can be had (the usual one waited for a moment) and whose file is as
// it left it; else a new one, `fresh` when no one holds it. A writer whose
// place holds an entry it did not make is let go of, the entry left alone;
// so is one another computer made (a store that came with a disk image).
[[nodiscard]] std::optional<std::string> ChooseWriter(const JournalPlace& place, const OpenedFolder& folder,
                                                      const PendingStore& store, const std::string& fresh,
                                                      const Maker& maker, Writer& writer) {
  bool first = true;
  for (const std::string& stem : KnownWriters(store, JournalFilePrefix(place.host, place.user))) {
    if (!maker.Made(store, stem)) {
      if (TakeLock(LockOf(store, stem), false, Wait::kNo).Held()) Forsake(store, stem);
      continue;
    }
    writer = {stem,
              first ? TakeWriterLock(LockOf(store, stem), false) : TakeLock(LockOf(store, stem), false, Wait::kNo),
              {},
              {}};
    first = false;
    if (!writer.lock.Held()) continue;
    bool usable = false;
    if (std::optional<std::string> failed = Judge(folder, store, writer, usable)) return failed;
    if (usable) return std::nullopt;
    if (std::optional<std::string> failed = Retire(folder, store, stem)) return failed;
  }
  // A few new writers at most: a folder where every new file is odd (one
  // that lets nobody open anything) is the delivery's failure.
  std::string id = fresh;
  for (int tries = 0; tries < 4; ++tries, id = NewWriterId()) {
    writer = {StemOf(place, id), TakeLock(LockOf(store, StemOf(place, id)), true, Wait::kNo), {}, {}};
    if (!writer.lock.Held() && !writer.lock.busy) return Reason(writer.lock.error);
    if (!writer.lock.Held()) continue;
    // Noted as never written, so that a file found in its place later is
    // known for one it did not make.
    if (!ReadLeftAs(LeftOf(store, writer.stem)).known) {
      // Which computer made it first: a note that could not be kept only
      // costs its reuse (a writer of its own at the next start).
      static_cast<void>(KeepMadeOn(MadeOnOf(store, writer.stem), maker.marks));
      static_cast<void>(KeepLeftAs(LeftOf(store, writer.stem), {true, 0, ThisUser()}));
    }
    bool usable = false;
    if (std::optional<std::string> failed = Judge(folder, store, writer, usable)) return failed;
    if (usable) return std::nullopt;
    if (std::optional<std::string> failed = Retire(folder, store, writer.stem)) return failed;
  }
  return writer.opened.Failure().value_or("не создать нового писателя журнала");
}

// The lines of the taken records (and the one not kept) not yet whole in the file.
std::string LinesToWrite(const std::vector<Taken>& records, const std::optional<std::string>& unkept,
                         FileState& state) {
  std::string lines;
  for (const Taken& record : records) {
    if (state.ids.insert(record.id).second) lines += record.line;
  }
  if (unkept) {
    const std::optional<std::string> id = IdOf(std::string_view(*unkept).substr(0, unkept->size() - 1));
    if (!id || state.ids.insert(*id).second) lines += *unkept;
  }
  return lines;
}

// One delivery as one writer: see journal_file.h.
[[nodiscard]] std::optional<std::string> DeliverOnce(const JournalPlace& place, const PendingStore& store,
                                                     const std::string& fresh,
                                                     const std::optional<std::string>& unkept) {
  if (std::optional<std::string> failed = store.Make()) return failed;
  if (place.makeFolder) {
    if (std::optional<std::string> failed = MakeFolder(place.folder)) return failed;
  }
  // The folder first: if the share is not there, nothing is settled
  // against a folder that only seems empty.
  const OpenedFolder folder = OpenJournalFolder(place.folder);
  if (folder.failure) return folder.failure;
  const Maker maker{ComputerMarks(), StemOf(place, fresh)};
  Writer writer;
  if (std::optional<std::string> failed = ChooseWriter(place, folder, store, fresh, maker, writer)) {
    return failed;
  }
  FileState state;
  if (writer.opened.file.IsOpen()) {
    if (std::optional<std::string> failed = ReadWriterFile(writer.opened.file, state)) return failed;
  }
  if (std::optional<std::string> failed = SettleOthers(place, folder, store, maker, writer.stem)) return failed;

  const fs::path mine = TakenOf(store, writer.stem);
  std::error_code error;
  fs::create_directory(mine, error);
  if (error) return Reason(error.value());
  TakeWaiting(store, mine);
  const std::vector<Taken> records = ReadAllTaken(store, mine);
  const std::string lines = LinesToWrite(records, unkept, state);
  if (!writer.opened.file.IsOpen() && !lines.empty()) {
    writer.opened = MakeWriterFile(folder, writer.stem + ".jsonl");
    if (std::optional<std::string> failed = writer.opened.Failure()) return failed;
  }
  if (writer.opened.file.IsOpen()) {
    if (std::optional<std::string> failed = WriteAndSync(writer.opened.file, state, lines, writer.left)) return failed;
    static_cast<void>(KeepLeftAs(LeftOf(store, writer.stem), writer.left));
  }
  for (const Taken& record : records) RemoveEntry(record.path);
  SyncFolder(mine);
  return std::nullopt;
}

}  // namespace

Appended Deliver(const JournalPlace& place, const std::string& writer, const std::string& watched,
                 const std::optional<std::string>& unkept) {
  const PendingStore store(place.localFolder, place.folder);
  store.AdoptEarlierPending();
  static_cast<void>(store.SweepTmp());  // what it counts is kept in the store, for a person who looks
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
      static_cast<void>(TakeLock(fs::path(at->parent_path().native() + fs::path(".lock").native()), false, Wait::kYes));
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
