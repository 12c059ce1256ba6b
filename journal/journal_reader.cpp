// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/journal_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <deque>
#include <thread>
#include <utility>

#include "files/file_errors.h"
#include "files/printable_text.h"
#include "files/regular_file.h"
#include "journal/journal_file.h"
#include "journal/journal_part.h"
#include "journal/journal_walk.h"
#include "journal/kept_standing.h"
#include "journal/work_queue.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using files::FileDescriptor;

// What one file holds: its records with their line numbers, and the lines
// not counted.
struct FileRead {
  FoundJournal journal;     // its file open until read
  std::size_t namedBefore;  // the walk's problems named before it was found
  fs::path Path() const { return journal.Path(); }
  std::vector<RunRecord> records;
  std::vector<int> lines;
  std::vector<DamagedLine> damaged;
  std::optional<std::string> unreadable;
};

void ParseFile(FileRead& read) {
  read.unreadable = OpenFound(read.journal);
  if (read.unreadable) return;
  FileDescriptor file = std::move(read.journal.file);
  JournalCursor cursor;
  JournalPart part = ReadJournalPart(file, read.journal.size, read.journal.name.filename().string(), true, cursor);
  JudgeKept(file, read.Path(), part.lines);
  static_cast<void>(file.Close());  // only read
  read.unreadable = std::move(part.unreadable);
  JournalLines& lines = part.lines;
  if (!lines.damaged.empty()) {
    const fs::path path = read.Path();
    for (DamagedLine& damaged : lines.damaged) damaged.file = path;
  }
  read.records = std::move(lines.records);
  read.lines = std::move(lines.lines);
  read.damaged = std::move(lines.damaged);
}

// work(i) for every i below count, each on a thread of its own but the
// first, on this one.
template <typename Work>
void OnEachPiece(std::size_t count, const Work& work) {
  std::vector<std::jthread> threads;
  for (std::size_t i = 1; i < count; ++i) threads.emplace_back([&work, i] { work(i); });
  if (count > 0) work(0);
}

// The hash of every record's id, a share of the records a core: reading
// each id from memory was most of the one pass that counts them once.
std::vector<std::size_t> IdHashesOf(const std::vector<RunRecord>& records) {
  std::vector<std::size_t> hashes(records.size());
  const std::size_t shares =
      std::clamp<std::size_t>(records.size() / 16'384, 1, std::max(1U, std::thread::hardware_concurrency()));
  OnEachPiece(shares, [&](std::size_t k) {
    for (std::size_t i = records.size() * k / shares; i < records.size() * (k + 1) / shares; ++i) {
      hashes[i] = std::hash<std::string_view>{}(records[i].id);
    }
  });
  return hashes;
}

// The ids of the records taken, by open addressing over their places: no
// node a record to make and follow, as a hundred thousand ids want.
class SeenIds {
 public:
  // Eight bytes a slot, at most two thirds of them taken: a file of a
  // gibibyte holds far fewer records than 32 bits count.
  struct Slot {
    std::uint32_t hash = 0, place = 0;  // the record's place + 1; 0 for an empty slot
  };

  explicit SeenIds(std::size_t most) : slots_(std::bit_ceil(most + most / 2 + 2)) {}

  // The slot a hash leads to, asked of memory ahead of its look.
  void FetchAhead(std::size_t hash) const { __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]); }

  // The slot of the record taken with that id, or the empty one it would take.
  Slot& Of(const std::string& id, std::size_t hash, const std::vector<RunRecord>& records) {
    const std::size_t mask = slots_.size() - 1;
    const auto key = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.place == 0 || (slot.hash == key && records[slot.place - 1].id == id)) return slot;
    }
  }

 private:
  std::vector<Slot> slots_;
};

// Every record once: an exact copy is passed over, a different record under
// a known id is a conflict, and the first read stands. Each record is moved
// once and the records are never held twice: the first file's records stay
// where they were read when that vector has room for all (as it has for one
// large file, see ReadJournalPart), else room is made for all at once.
void TakeRecords(std::deque<FileRead>& reads, JournalsRead& read) {
  struct First {
    const FileRead* file;
    int line;
  };
  std::size_t total = 0;
  for (const FileRead& file : reads) total += file.records.size();
  std::vector<RunRecord>& records = read.records;
  const bool inPlace = !reads.empty() && reads.front().records.capacity() >= total;
  if (inPlace) {
    records = std::move(reads.front().records);
  } else {
    records.reserve(total);
  }
  SeenIds seen(total);
  std::vector<First> firsts;  // of each record taken
  firsts.reserve(total);
  for (FileRead& file : reads) {
    std::ranges::move(file.damaged, std::back_inserter(read.damaged));
    const bool here = inPlace && &file == &reads.front();
    std::vector<RunRecord>& from = here ? records : file.records;
    const std::size_t count = from.size();
    const std::vector<std::size_t> hashes = IdHashesOf(from);
    // A few records ahead: the slots are met in no order.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < count; ++i) {
      if (i + kAhead < count) seen.FetchAhead(hashes[i + kAhead]);
      RunRecord& record = from[i];
      const std::size_t hash = hashes[i];
      SeenIds::Slot& slot = seen.Of(record.id, hash, records);
      if (slot.place == 0) {
        const std::size_t at = firsts.size();  // here, the first file's records kept so far
        if (!here) {
          records.push_back(std::move(record));
        } else if (at != i) {
          records[at] = std::move(record);
        }
        slot = {static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(at + 1)};
        firsts.push_back({&file, file.lines[i]});
      } else if (records[slot.place - 1] != record) {
        const First& first = firsts[slot.place - 1];
        read.damaged.push_back({file.Path(), file.lines[i],
                                "запись с тем же id, что в " + first.file->Path().string() + ":" +
                                    std::to_string(first.line) + ", но другая: взята та"});
      }
    }
    if (here) records.erase(records.begin() + static_cast<std::ptrdiff_t>(firsts.size()), records.end());
    file.records = {};
  }
}

// The files' own problems (opened and read in other threads) among the walk's.
void PlaceProblemsOf(std::deque<FileRead>& reads, std::vector<Unreadable>& named) {
  std::vector<FileProblem> problems;
  for (FileRead& file : reads) {
    if (file.unreadable) problems.push_back({file.namedBefore, {file.Path(), std::move(*file.unreadable)}});
  }
  PlaceFileProblems(std::move(problems), named);
}

// Lines of at least this many bytes are split among the cores: a piece
// costs a thread's start, some tens of microseconds.
constexpr std::size_t kSmallestPiece = std::size_t{1} << 20;

// `bytes` cut into about `count` pieces, each ending just past a line end
// (the last where the bytes end).
std::vector<std::string_view> PiecesOf(std::string_view bytes, std::size_t count) {
  std::vector<std::string_view> pieces;
  const std::size_t step = bytes.size() / count + 1;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t lineEnd = bytes.find('\n', std::min(start + step, bytes.size()) - 1);
    const std::size_t end = lineEnd == std::string_view::npos ? bytes.size() : lineEnd + 1;
    pieces.push_back(bytes.substr(start, end - start));
    start = end;
  }
  return pieces;
}

// Each line of `bytes`, numbered on from linesBefore: a record given to
// take(record, line), a line that is none put in `damaged`; blank lines
// are passed over.
template <typename Take>
void EachLine(std::string_view bytes, std::string_view name, int linesBefore, std::vector<DamagedLine>& damaged,
              const Take& take) {
  int number = linesBefore;
  RecordLines records;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
    const std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    if (line.size() > kLongestJournalLine) {
      damaged.push_back({{}, number, TooLongLine(line.size())});
      continue;
    }
    std::string reason;
    std::optional<RunRecord> record = records.Read(line, reason);
    if (record && !IsFileOfRecord(name, *record)) {
      reason = "запись компьютера «" + files::PrintableText(record->host, 40) + "» и пользователя «" +
               files::PrintableText(record->user, 40) + "» в файле другого: не учтена";
      record.reset();
    }
    if (record) {
      take(std::move(*record), number);
    } else {
      damaged.push_back({{}, number, std::move(reason)});
    }
  }
}

// A piece read into slots of its own from its place on, its lines
// numbered on from `before`: a slot for each line that could be a record,
// one of kShortestRecordLine bytes or more, so that blank and short lines
// take no room.
struct Piece {
  std::string_view bytes;
  std::size_t ends = 0, slots = 0, place = 0;
  int before = 0;
  std::size_t records = 0;  // read into its slots
  std::vector<DamagedLine> damaged;
};

void CountLines(Piece& piece) {
  const std::string_view bytes = piece.bytes;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
    piece.ends += end < bytes.size() ? 1 : 0;
    piece.slots += end - start >= kShortestRecordLine ? 1 : 0;
    start = end + 1;
  }
}

void ReadPiece(Piece& piece, std::string_view name, JournalLines& into) {
  EachLine(piece.bytes, name, piece.before, piece.damaged, [&](RunRecord&& record, int line) {
    into.records[piece.place + piece.records] = std::move(record);
    into.lines[piece.place + piece.records] = line;
    ++piece.records;
  });
}

// The pages from `from` to `to`, room not yet used, faulted in side by
// side before this thread makes the slots there: a part's records are
// some 20 MB new to the process, a page fault each 4 KiB, and taken on one
// thread the faults were a fifth of a large file's reading. Only advice:
// where it is not taken, the pages come as the slots are made. Four
// threads at most: the kernel's faults of one process wait on each other
// past a few (a part's 19 MB took 5 ms on fifteen threads, 2.5 ms on four,
// 6 ms on one).
void FaultInAhead([[maybe_unused]] char* from, [[maybe_unused]] char* to) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr std::size_t kFaultingThreads = 4;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page;
  const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(to) / page;
  if (last <= first) return;
  const std::size_t shares = std::clamp<std::size_t>(
      (last - first) * page / kSmallestPiece, 1,
      std::min<std::size_t>(kFaultingThreads, std::max(1U, std::thread::hardware_concurrency())));
  OnEachPiece(shares, [&](std::size_t k) {
    const std::uintptr_t start = first + (last - first) * k / shares, end = first + (last - first) * (k + 1) / shares;
    static_cast<void>(::madvise(reinterpret_cast<void*>(start * page), (end - start) * page, MADV_POPULATE_WRITE));
  });
#endif
}

// Room in `into` for the pieces' slots and the records of the bytes to
// come at the pieces' rate, made once: room not filled costs no memory.
// Under a piece's bytes the rate is not trusted (a record before a planted
// line of a gibibyte would ask room for millions), and the vectors grow as
// the lines come.
void MakeRoom(JournalLines& into, std::size_t slots, std::size_t bytes, std::uint64_t toCome) {
  const std::size_t now = into.records.size() + slots;
  if (bytes >= kSmallestPiece && into.records.capacity() < now) {
    const std::uint64_t expected = now + slots * toCome / bytes;
    // An eighth more, for lines longer than those so far.
    const std::uint64_t most = now + toCome / kShortestRecordLine + 1;
    const auto room = static_cast<std::size_t>(std::max<std::uint64_t>(now, std::min(expected + expected / 8, most)));
    into.records.reserve(room);
    into.lines.reserve(room);
  }
  if (into.records.capacity() >= now) {
    auto* const begin = reinterpret_cast<char*>(into.records.data());
    FaultInAhead(begin + into.records.size() * sizeof(RunRecord), begin + now * sizeof(RunRecord));
  }
  into.records.resize(now);
  into.lines.resize(now);
}

// The pieces' records moved down over the slots their blank and damaged
// lines left, in order, and the slots past the last let go.
void CloseGaps(JournalLines& into, const std::vector<Piece>& pieces) {
  std::size_t end = pieces.empty() ? into.records.size() : pieces.front().place;
  for (const Piece& piece : pieces) {
    if (end != piece.place) {
      for (std::size_t i = 0; i < piece.records; ++i) {
        into.records[end + i] = std::move(into.records[piece.place + i]);
        into.lines[end + i] = into.lines[piece.place + i];
      }
    }
    end += piece.records;
  }
  into.records.resize(end);
  into.lines.resize(end);
}

}  // namespace

JournalLines ReadJournalLines(std::string_view bytes, std::string_view name, int linesBefore) {
  JournalLines read;
  EachLine(bytes, name, linesBefore, read.damaged, [&read](RunRecord&& record, int line) {
    read.records.push_back(std::move(record));
    read.lines.push_back(line);
  });
  return read;
}

int AppendJournalLines(std::string_view bytes, std::string_view name, int linesBefore, JournalLines& into,
                       std::uint64_t bytesToCome) {
  const std::size_t count =
      std::clamp<std::size_t>(bytes.size() / kSmallestPiece, 1, std::max(1U, std::thread::hardware_concurrency()));
  std::vector<Piece> pieces;
  for (const std::string_view piece : PiecesOf(bytes, count)) pieces.emplace_back().bytes = piece;
  // Each piece's lines counted side by side, then read side by side into
  // slots of their own, so that no record is moved from a piece's vector.
  OnEachPiece(pieces.size(), [&pieces](std::size_t i) { CountLines(pieces[i]); });
  std::size_t place = into.records.size();
  int before = linesBefore;
  for (Piece& piece : pieces) {
    piece.place = place;
    piece.before = before;
    place += piece.slots;
    before += static_cast<int>(piece.ends);
  }
  MakeRoom(into, place - into.records.size(), bytes.size(), bytesToCome);
  OnEachPiece(pieces.size(), [&](std::size_t i) { ReadPiece(pieces[i], name, into); });
  CloseGaps(into, pieces);
  for (Piece& piece : pieces) std::ranges::move(piece.damaged, std::back_inserter(into.damaged));
  return before - linesBefore;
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
  std::deque<WalkedFolder> folders;
  std::deque<FileRead> reads;
  {
    // A class's computers write a file each: the files are read side by
    // side, a few at a time, while the walk goes on.
    WorkQueue queue(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8));
    WalkJournals(paths, read, folders, [&](FoundJournal found) {
      // A deque keeps every element where it is as it grows, for its reader.
      FileRead& file = reads.emplace_back(FileRead{.journal = std::move(found),
                                                   .namedBefore = read.unreadable.size(),
                                                   .records = {},
                                                   .lines = {},
                                                   .damaged = {},
                                                   .unreadable = {}});
      queue.Add([&file] { ParseFile(file); });
    });
    queue.Finish();
  }
  PlaceProblemsOf(reads, read.unreadable);
  TakeRecords(reads, read);
  return read;
}

}  // namespace quiz::journal
