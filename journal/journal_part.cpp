// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/journal_part.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "files/file_errors.h"

namespace quiz::journal {
namespace {

// Bytes read at once past the line carried over: large enough that a
// journal of a hundred megabytes is a few reads, small beside the bound.
constexpr std::size_t kPartBytes = std::size_t{8} << 20;

// A read's share for one thread: the thread's start is some tens of
// microseconds, copying a mebibyte out of the system's cache some hundreds.
constexpr std::size_t kSmallestShare = std::size_t{2} << 20;

std::string Size(std::uint64_t bytes) { return std::to_string(bytes) + " Б"; }

// Reads `into` from `offset` a share a core side by side, as ReadAt reads
// it: copying tens of megabytes out of the system's cache, and faulting in
// the buffer's fresh pages, took a large file's reading thread a fifth of
// its time. What is got is the bytes up to the first share cut short (the
// file ends there now) or failed, whose error is returned.
[[nodiscard]] int ReadSideBySide(const files::FileDescriptor& file, std::uint64_t offset, std::span<char> into,
                                 std::size_t& got) {
  struct Share {
    std::size_t from = 0, size = 0, got = 0;
    int error = 0;
  };
  const std::size_t count =
      std::clamp<std::size_t>(into.size() / kSmallestShare, 1, std::max(1U, std::thread::hardware_concurrency()));
  std::vector<Share> shares(count);
  for (std::size_t k = 0; k < count; ++k) {
    shares[k].from = into.size() * k / count;
    shares[k].size = into.size() * (k + 1) / count - shares[k].from;
  }
  const auto read = [&](Share& share) {
    share.error = files::ReadAt(file, offset + share.from, into.subspan(share.from, share.size), share.got);
  };
  {
    std::vector<std::jthread> threads;
    for (std::size_t k = 1; k < count; ++k) threads.emplace_back([&read, &share = shares[k]] { read(share); });
    read(shares.front());
  }
  got = 0;
  for (const Share& share : shares) {
    got += share.got;
    if (share.error != 0) return share.error;
    if (share.got < share.size) break;
  }
  return 0;
}

// The buffer a part is read into: what is still to read, at most a line
// carried over and one read more, never zero-filled first.
class PartBuffer {
 public:
  explicit PartBuffer(std::uint64_t toRead)
      : capacity_(static_cast<std::size_t>(std::min<std::uint64_t>(toRead, kLongestJournalLine + kPartBytes))),
        bytes_(new char[capacity_]) {}
  char* Data() { return bytes_.get(); }
  std::size_t Capacity() const { return capacity_; }

 private:
  std::size_t capacity_;
  std::unique_ptr<char[]> bytes_;
};

// Where a part's reading stands: the held bytes begin with an unended line
// (or nothing while one over the bound is passed over).
struct Reading {
  JournalCursor& cursor;
  std::string_view name;
  JournalPart& part;
  std::uint64_t from, to;  // the offsets the part is read from and to
  std::size_t held = 0;

  // The held lines that ended, read and dropped; what follows the last end
  // stays in front for the next read, unless it is over the bound already.
  void TakeEndedLines(char* bytes) {
    std::string_view view(bytes, held);
    if (cursor.passing > 0) {
      const std::size_t end = view.find('\n');
      if (end == std::string_view::npos) return PassOver(held);
      NameTooLong(cursor.passing + end);
      cursor.offset += end + 1;
      view.remove_prefix(end + 1);
    }
    const std::size_t last = view.rfind('\n');
    if (last != std::string_view::npos) {
      Take(view.substr(0, last + 1));
      view.remove_prefix(last + 1);
    }
    held = view.size();
    if (held > kLongestJournalLine) return PassOver(held);
    std::memmove(bytes, view.data(), held);
  }

  // The lines of `whole`, each ended or the file's last, with room for the
  // records of the rest of the part.
  void Take(std::string_view whole) {
    const std::uint64_t toCome = to - cursor.offset - whole.size();
    const int ended = AppendJournalLines(whole, name, cursor.lines, part.lines, toCome);
    cursor.lines += ended + (whole.ends_with('\n') ? 0 : 1);
    cursor.offset += whole.size();
  }

  void PassOver(std::size_t bytes) {
    cursor.passing += bytes;
    cursor.offset += bytes;
    held = 0;
  }

  void NameTooLong(std::uint64_t size) {
    part.lines.damaged.push_back({{}, ++cursor.lines, TooLongLine(size)});
    cursor.passing = 0;
  }

  // The file's last line, not ended.
  void TakeLast(const char* bytes) {
    if (cursor.passing > 0) {
      NameTooLong(cursor.passing);
    } else if (held > 0) {
      Take(std::string_view(bytes, held));
      held = 0;
    }
  }
};

}  // namespace

std::string TooLongLine(std::uint64_t size) {
  return "строка длиннее 16 МиБ, какой не бывает у записи попытки (" + Size(size) + "): пропущена";
}

JournalPart ReadJournalPart(const files::FileDescriptor& file, std::uint64_t end, std::string_view name, bool toTheEnd,
                            JournalCursor& cursor) {
  JournalPart part;
  if (end > kLargestJournalFile) {
    part.unreadable = "файл больше 1 ГиБ, какого не бывает у журнала (" + Size(end) + "): не прочитан";
    return part;
  }
  if (cursor.offset >= end) return part;
  PartBuffer buffer(end - cursor.offset);
  Reading reading{cursor, name, part, cursor.offset, end};
  for (std::uint64_t next = cursor.offset; next < end; next = cursor.offset + reading.held) {
    const std::size_t room = std::min<std::uint64_t>(buffer.Capacity() - reading.held, end - next);
    std::size_t got = 0;
    const int error = ReadSideBySide(file, next, {buffer.Data() + reading.held, room}, got);
    part.bytesRead += got;
    reading.held += got;
    if (error != 0) {
      part.unreadable = files::RussianErrorText(error);
      return part;
    }
    if (got == 0) break;  // a file cut shorter meanwhile ends where it ends now
    reading.TakeEndedLines(buffer.Data());
  }
  if (toTheEnd) reading.TakeLast(buffer.Data());
  return part;
}

}  // namespace quiz::journal
