// SPDX-License-Identifier: GPL-3.0-or-later
// Files planted in a class's journal folder that no run could write: a
// file or a line past the journal's bounds is named with its size and
// passed over, by the report's reader and the page's follower alike, in
// time and memory that such a file cannot blow up. The large files are
// sparse, so they cost no disk.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/regular_file.h"
#include "journal/journal_follower.h"
#include "journal/journal_part.h"
#include "journal/journal_reader.h"
#include "tests/journal/sample_exam.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using testing::JournalLine;
using testing::SampleExam;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Pieces of a file: bytes at an offset, and the file's size (holes of
// zero bytes between, which the disk does not keep).
struct Piece {
  std::uint64_t offset;
  std::string bytes;
};

void Plant(const fs::path& path, std::uint64_t size, const std::vector<Piece>& pieces) {
  files::FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  ASSERT_TRUE(file.IsOpen()) << path;
  ASSERT_EQ(::ftruncate(file.Get(), static_cast<off_t>(size)), 0);
  for (const Piece& piece : pieces) {
    ASSERT_EQ(::pwrite(file.Get(), piece.bytes.data(), piece.bytes.size(), static_cast<off_t>(piece.offset)),
              static_cast<ssize_t>(piece.bytes.size()));
  }
}

struct Planted {
  const char* name;
  std::uint64_t size;
  std::vector<Piece> pieces;
  std::size_t records;        // counted
  int damagedLine;            // 0 for none
  std::string damaged;        // its reason
  std::string unreadable;     // the file's reason, empty for none
  bool lastLineEnded = true;  // the follower waits for a line without its end
};

const std::string kFirst = JournalLine(SampleExam("pc01", 1)), kSecond = JournalLine(SampleExam("pc01", 2));

std::vector<Planted> PlantedFiles() {
  const std::uint64_t line512 = 512 * kMiB, line20 = 20 * kMiB, line17 = 17 * kMiB;
  const std::uint64_t bound = kLongestJournalLine;
  return {
      {"a sparse terabyte",
       std::uint64_t{1} << 40,
       {},
       0,
       0,
       {},
       "файл больше 1 ГиБ, какого не бывает у журнала (1099511627776 Б): не прочитан"},
      {"a line of 512 MiB among records",
       kFirst.size() + line512 + 1 + kSecond.size(),
       {{0, kFirst}, {kFirst.size() + line512, "\n" + kSecond}},
       2,
       2,
       "строка длиннее 16 МиБ, какой не бывает у записи попытки (536870912 Б): пропущена",
       {}},
      {"a line of 20 MiB ended within one read",
       kFirst.size() + line20 + 1 + kSecond.size(),
       {{0, kFirst}, {kFirst.size() + line20, "\n" + kSecond}},
       2,
       2,
       TooLongLine(line20),
       {}},
      {"a last line of 17 MiB never ended",
       kFirst.size() + line17,
       {{0, kFirst}},
       1,
       2,
       TooLongLine(line17),
       {},
       false},
      {"a line of the bound itself is read as a line",
       kFirst.size() + bound + 1 + kSecond.size(),
       {{0, kFirst}, {kFirst.size() + bound, "\n" + kSecond}},
       2,
       2,
       "строка не JSON (оборвана или повреждена)",
       {}},
      {"a file of the bound itself is read",
       kLargestJournalFile,
       {{0, kFirst}},
       1,
       2,
       TooLongLine(kLargestJournalFile - kFirst.size()),
       {},
       false},
  };
}

// What a reader made of the planted file, in one line for the comparison.
std::string Said(const JournalsRead& read) {
  std::string said = std::to_string(read.records.size()) + " records";
  for (const DamagedLine& damaged : read.damaged)
    said += "; line " + std::to_string(damaged.line) + ": " + damaged.reason;
  for (const Unreadable& unreadable : read.unreadable) said += "; file: " + unreadable.reason;
  return said;
}

std::string Expected(const Planted& planted, bool waitsForLineEnd) {
  std::string said = std::to_string(planted.records) + " records";
  if (planted.damagedLine != 0 && !waitsForLineEnd) {
    said += "; line " + std::to_string(planted.damagedLine) + ": " + planted.damaged;
  }
  if (!planted.unreadable.empty()) said += "; file: " + planted.unreadable;
  return said;
}

// The growth of the process's largest resident size over `read`, in a
// child of its own so that no earlier test's peak hides it.
std::string ReadInChild(const std::function<std::string()>& read) {
  const auto measured = [&read] {
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const std::string said = read();
    ::getrusage(RUSAGE_SELF, &after);
    const long grownMiB = (after.ru_maxrss - before.ru_maxrss) / 1024;
    // A few times the line's bound, whatever the file holds: the buffer,
    // and the JSON parser's room for a line of the bound.
    const long most = 6 * static_cast<long>(kLongestJournalLine / kMiB);
    return said + (grownMiB <= most ? std::string() : "; grew by " + std::to_string(grownMiB) + " MiB");
  };
  return testing::RunInChild({}, measured).said;
}

TEST(JournalBounds, APlantedFileOrLinePastTheBoundsIsNamedWithItsSizeAndPassedOver) {
  for (const Planted& planted : PlantedFiles()) {
    testing::TempFolder folder;
    const fs::path file = folder / "pc01-u-w1.jsonl";
    Plant(file, planted.size, planted.pieces);
    EXPECT_EQ(ReadInChild([&folder] {
                const fs::path paths[] = {folder.Path()};
                return Said(ReadJournals(paths));
              }),
              Expected(planted, false))
        << "the report, " << planted.name;
    EXPECT_EQ(ReadInChild([&folder] {
                JournalFollower follower(folder.Path());
                return Said(follower.Look());
              }),
              Expected(planted, !planted.lastLineEnded))
        << "the page, " << planted.name;
  }
}

// A long line the follower meets while it is written: passed over as it
// grows, named once with its whole size when it ends, and what follows it
// is read; a file past the bound is named at the first look only.
TEST(JournalBounds, TheFollowerPassesOverALongLineAsItGrowsAndNamesItOnce) {
  testing::TempFolder folder;
  const fs::path file = folder / "pc01-u-w1.jsonl";
  const std::uint64_t grown = 20 * kMiB, whole = 40 * kMiB;
  Plant(file, kFirst.size() + grown, {{0, kFirst}});
  JournalFollower follower(folder.Path());
  EXPECT_EQ(Said(follower.Look()), "1 records");
  const std::uint64_t afterFirst = follower.BytesRead();
  Plant(file, kFirst.size() + whole + 1 + kSecond.size(), {{0, kFirst}, {kFirst.size() + whole, "\n" + kSecond}});
  EXPECT_EQ(Said(follower.Look()), "1 records; line 2: " + TooLongLine(whole));
  // Each byte of the line once: the part passed over is not read again.
  EXPECT_EQ(follower.BytesRead() - afterFirst, whole - grown + 1 + kSecond.size());
  EXPECT_EQ(Said(follower.Look()), "0 records");

  Plant(folder / "pc02-u-w1.jsonl", std::uint64_t{1} << 40, {});
  EXPECT_EQ(Said(follower.Look()),
            "0 records; file: файл больше 1 ГиБ, какого не бывает у журнала (1099511627776 Б): не прочитан");
  EXPECT_EQ(Said(follower.Look()), "0 records");
}

}  // namespace
}  // namespace quiz::journal
