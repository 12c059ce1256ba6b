// SPDX-License-Identifier: GPL-3.0-or-later
// Reading journals back: every record checked, each counted once, and
// nothing left out without a word, whatever the folders hold.

#include "journal/journal_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/regular_file.h"
#include "journal/identity.h"
#include "journal/run_record.h"
#include "tests/journal/sample_exam.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;
using testing::JournalLine;
using testing::SampleExam;
using testing::TempFolder;

// Checks how run records are read back, from single JSON lines and from whole folders of journals.
// The record tests change a sound sample, write it with ToJsonLine and hand the line to
// FromJsonLine, which gives the record or fills in an error whose wording is checked. The reader
// tests lay out folders on disk, call ReadJournals and compare what it lists: records counted,
// lines damaged, paths unreadable, folders read. Where a low descriptor limit or an ordinary
// user's rights are needed, the reading runs in a child process that answers with one string, so
// the test process keeps its own limits and rights.
JournalsRead Read(const std::vector<fs::path>& paths) { return ReadJournals(paths); }

// 51 right of 101: a score above 50 and below 51, where the grade table's
// rows meet.
void FiftyOneOfOneHundredAndOne(RunRecord& r, int grade) {
  // All 101 questions carry the number 1: a number that repeats is no fault in a record.
  r.questions.assign(101, 1);
  r.answers.assign(101, "а");
  r.right.assign(101, false);
  // As many flags are set as rightCount says below; a differing count would be refused for that,
  // before the grade could be the only thing in question.
  std::fill_n(r.right.begin(), 51, true);
  // 5100 / 101 is about 50.495, so the score is exactly the share right and only the grade passed
  // in decides whether the record stands.
  r.asked = 101, r.rightCount = 51, r.score = 5100.0 / 101, r.grade = grade;
}

// The sample as a training run with these tries: right at the first try
// where a question took one.
void Training(RunRecord& record, std::vector<std::int32_t> attempts) {
  record.program = "training";
  // A training run carries neither score nor grade, so both go along with the change of program.
  record.score.reset();
  record.grade.reset();
  record.attempts = std::move(attempts);
}

// Each row changes one field of a sound record: a record no run could have
// left is no record, and the reason says which field is wrong.
TEST(RecordCheck, ARecordThatCannotBeTrueIsRefusedWithItsReason) {
  // One row: a change made to a fresh sample, and a part of the reason expected when the line is
  // refused.
  struct Case {
    const char* name;
    std::function<void(RunRecord&)> change;
    const char* reason;  // nullptr: the record stands
  };
  const Case cases[] = {
      {"sound exam", [](RunRecord&) {}, nullptr},
      {"time with a fraction and a west offset", [](RunRecord& r) { r.time = "2026-12-24T23:59:59.25-05:30"; },
       nullptr},
      {"time of no shape", [](RunRecord& r) { r.time = "x"; }, "время"},
      {"time with terminal controls", [](RunRecord& r) { r.time = "2026-12-22T\x1b[2J\x1b[31m:"; }, "время"},
      {"time without an offset", [](RunRecord& r) { r.time = "2026-12-24T10:15:00"; }, "время"},
      {"time in UTC's Z", [](RunRecord& r) { r.time = "2026-12-24T10:15:00Z"; }, "время"},
      {"no such day", [](RunRecord& r) { r.time = "2026-02-29T10:15:00+03:00"; }, "время"},
      {"hour 24", [](RunRecord& r) { r.time = "2026-12-24T24:00:00+03:00"; }, "время"},
      {"before any run", [](RunRecord& r) { r.time = "1333-01-01T10:15:00+03:00"; }, "время"},
      {"offset beyond any zone", [](RunRecord& r) { r.time = "2026-12-24T10:15:00+15:00"; }, "время"},
      {"offset a minute past any zone", [](RunRecord& r) { r.time = "2026-12-24T10:15:00+14:59"; }, "время"},
      {"offset of the furthest zone", [](RunRecord& r) { r.time = "2026-12-24T10:15:00+14:00"; }, nullptr},
      {"offset of the furthest zone west", [](RunRecord& r) { r.time = "2026-12-24T10:15:00-14:00"; }, nullptr},
      {"question number 0", [](RunRecord& r) { r.questions[0] = 0; }, "номер вопроса не от 1 до 10000"},
      {"question number -1", [](RunRecord& r) { r.questions[2] = -1; }, "номер вопроса"},
      {"question number of no int", [](RunRecord& r) { r.questions[3] = INT32_MIN; }, "номер вопроса"},
      {"question number past any test", [](RunRecord& r) { r.questions[3] = 10'001; }, "номер вопроса"},
      {"question number of the largest test", [](RunRecord& r) { r.questions[3] = 10'000; }, nullptr},
      {"more questions than a run asks", [](RunRecord& r) { r.questions.resize(65'537, 1); },
       "вопросов больше, чем может задать одна попытка"},
      {"attempts -5",
       [](RunRecord& r) {
         Training(r, {1, -5, 1});
       },
       "попыток меньше одной"},
      {"attempts 0",
       [](RunRecord& r) {
         Training(r, {1, 2, 0});
       },
       "попыток меньше одной"},
      {"more tries than a day holds",
       [](RunRecord& r) {
         // A fourth entry for three answers is allowed: tries on a question not yet answered. Here
         // the tries come to 1 + 2 + 1 + 8,640,000 = 8,640,004, over the limit.
         Training(r, {1, 2, 1, 8'640'000});
       },
       "за сутки"},
      {"a day of tries left on a question",
       [](RunRecord& r) {
         // 1 + 2 + 1 + 8,639,996 is exactly 8,640,000, the largest total shown to be accepted.
         Training(r, {1, 2, 1, 8'639'996});
       },
       nullptr},
      {"attempts for fewer answers",
       [](RunRecord& r) {
         Training(r, {1, 2});
       },
       "столько, сколько ответов"},
      {"attempts for two more",
       [](RunRecord& r) {
         // Five entries for three answers: one more than the answers may be a question left
         // unfinished, two more may not.
         Training(r, {1, 2, 1, 1, 1});
       },
       "столько, сколько ответов"},
      {"right at the first try not what attempts say",
       [](RunRecord& r) {
         // Three ones claim three questions right at the first try, which is more than the
         // sample's right answers.
         Training(r, {1, 1, 1});
       },
       "не тот, что в attempts"},
      {"program of neither kind", [](RunRecord& r) { r.program = "quiz"; }, "программа"},
      {"negative asked", [](RunRecord& r) { r.asked = -3; }, "меньше нуля"},
      {"negative right count", [](RunRecord& r) { r.rightCount = -1; }, "меньше нуля"},
      {"more right than asked", [](RunRecord& r) { r.rightCount = 4; }, "верных ответов больше"},
      {"asked beyond the questions", [](RunRecord& r) { r.asked = 5; }, "больше вопросов, чем задано"},
      {"more answers than asked",
       [](RunRecord& r) {
         // The answer and its flag are added together, so the two lists stay of one length and the
         // refusal is for having four answers where three were asked.
         r.answers.push_back("а");
         r.right.push_back(false);
       },
       "ответов больше"},
      {"right count not what right says", [](RunRecord& r) { r.rightCount = 1, r.score = 100.0 / 3, r.grade = 2; },
       "отмечено в right"},
      {"a letter that is none", [](RunRecord& r) { r.answers[1] = "x"; }, "букв а, б, в, г"},
      {"the letter after г", [](RunRecord& r) { r.answers[1] = "д"; }, "букв а, б, в, г"},
      {"a capital letter", [](RunRecord& r) { r.answers[1] = "А"; }, "букв а, б, в, г"},
      {"a letter twice", [](RunRecord& r) { r.answers[1] = "аа"; }, "букв а, б, в, г"},
      {"grade 9", [](RunRecord& r) { r.grade = 9; }, "оценка не от 2 до 5"},
      {"grade against the score", [](RunRecord& r) { r.grade = 5; }, "оценка не та"},
      {"score 1e308", [](RunRecord& r) { r.score = 1e308; }, "балл не от 0 до 100"},
      {"score not the share right", [](RunRecord& r) { r.score = 70; }, "балл не равен"},
      {"score with nothing answered",
       [](RunRecord& r) {
         // The counts and both lists are emptied together so that they still agree; what is left
         // wrong is a score with no answers to take it from.
         r.asked = r.rightCount = 0;
         r.answers.clear();
         r.right.clear();
       },
       "балл при ни одном"},
      {"seconds 1e300", [](RunRecord& r) { r.seconds = 1e300; }, "время попытки"},
      {"negative seconds", [](RunRecord& r) { r.seconds = -1; }, "время попытки"},
      {"between 50 and 51 the programs give 3", [](RunRecord& r) { FiftyOneOfOneHundredAndOne(r, 3); }, nullptr},
      {"between 50 and 51 no other grade", [](RunRecord& r) { FiftyOneOfOneHundredAndOne(r, 4); }, "оценка не та"},
      {"training without score or grade",
       [](RunRecord& r) {
         r.program = "training";
         r.score.reset();
         r.grade.reset();
         // One entry for each of the three answers; the 2 marks the question that was not right at
         // the first try.
         r.attempts = std::vector<std::int32_t>{1, 2, 1};
       },
       nullptr},
  };
  for (const Case& c : cases) {
    // Each row starts from a new sample, so no change carries over into the next row.
    RunRecord record = SampleExam();
    c.change(record);
    std::string error;
    // The changed record goes through its written form, so the row tests what a reader of the line
    // would be told, not only a check on the struct.
    const std::optional<RunRecord> read = FromJsonLine(ToJsonLine(record), error);
    if (c.reason == nullptr) {
      EXPECT_TRUE(read) << c.name << ": " << error;
    } else {
      EXPECT_FALSE(read) << c.name;
      // A part of the message is enough, which lets several rows share one short reason. An empty
      // error fails here too.
      EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
  }
}

// A key given twice would be read as its first value here and as its last
// by jq: the line is refused, whichever key it is.
TEST(RecordCheck, AKeyGivenTwiceIsDamage) {
  const std::string line = ToJsonLine(SampleExam());
  // The first two keys are ones the record already has, so putting them in front makes a pair; the
  // third is a pair of a key the record does not know.
  for (const std::string& twice :
       {std::string("\"asked\":3,"), std::string("\"grade\":2,"), std::string("\"note\":1,\"note\":2,")}) {
    std::string error;
    // substr(1) drops the line's opening brace, and the new one goes before the added keys, so the
    // text stays well-formed JSON with the doubled key as its one fault.
    EXPECT_FALSE(FromJsonLine("{" + twice + line.substr(1), error)) << twice;
    EXPECT_NE(error.find("» в записи дважды"), std::string::npos) << twice << ": " << error;
  }
  std::string error;
  // An unknown key given once is let through: it is the repetition that is refused above, not the
  // strange name.
  EXPECT_TRUE(FromJsonLine("{\"note\":1," + line.substr(1), error)) << error;
}

// InstantOf turns a written time into seconds since 1970 in UTC, taking the offset away: 03:00 at
// +03:00 is 0. Text that does not fit the form to its last character gives no value.
TEST(RecordCheck, TimesAreMomentsWhateverTheirOffset) {
  EXPECT_EQ(InstantOf("1970-01-01T03:00:00+03:00"), 0.0);
  EXPECT_EQ(InstantOf("2026-12-24T10:15:00+03:00"), InstantOf("2026-12-24T07:15:00+00:00"));
  // Midnight of the leap day at an hour west of UTC is 01:00 in UTC, hence 3600 seconds more than
  // that day's UTC midnight.
  EXPECT_EQ(InstantOf("2024-02-29T00:00:00-01:00"), 1709164800.0 + 3600);
  EXPECT_FALSE(InstantOf("2026-12-24T10:15:00+03:00 "));
  // A decimal point must have digits after it.
  EXPECT_FALSE(InstantOf("2026-12-24T10:15:00.+03:00"));
}

// One folder of a class with all the ways a record is counted or not: each
// once, conflicts and strangers' records named and not counted.
TEST(JournalReader, CountsEachRecordOnceAndNamesWhatItLeavesOut) {
  TempFolder folder;
  const RunRecord a = SampleExam("pc01", 1), b = SampleExam("pc01", 2), c = SampleExam("pc-02", 3);
  RunRecord forged = SampleExam("pc-02", 4);
  // The host still fits the file this record goes into, so the id shared with a is the only thing
  // against it.
  forged.id = a.id;  // pc02 writing a record under pc01's id
  const RunRecord stranger = SampleExam("pc03", 5);
  // The extra newline leaves an empty line between a and b, which must not show up among the
  // damaged lines.
  folder.Write("class/pc01-u.jsonl", JournalLine(a) + "\n" + JournalLine(b) + JournalLine(b));
  folder.Write("class/room2/pc-02-u-4f9c2d.jsonl",
               JournalLine(c) + JournalLine(forged) + "{broken\n" + JournalLine(stranger) + JournalLine(c));
  // A sound record under a name that does not end as a journal's does: it is neither counted nor
  // reported.
  folder.Write("class/notes.txt", JournalLine(SampleExam("pc01", 6)));  // no journal file
  // The first journal is reached twice, through its folder and by its own path, and must still
  // give its records once.
  const JournalsRead read = Read({folder / "class", folder / "class/pc01-u.jsonl", folder / "missing"});
  EXPECT_EQ(read.records, (std::vector<RunRecord>{a, b, c}));  // b and c twice: once, silently
  // Asserted rather than expected, because the checks below index the list and would run past its
  // end if it were shorter.
  ASSERT_EQ(read.damaged.size(), 3u);
  const fs::path second = folder / "class/room2/pc-02-u-4f9c2d.jsonl";
  EXPECT_EQ(read.damaged[0].file, second);
  EXPECT_EQ(read.damaged[0].line, 3);
  EXPECT_EQ(read.damaged[1].line, 4);
  EXPECT_NE(read.damaged[1].reason.find("компьютера «pc03»"), std::string::npos) << read.damaged[1].reason;
  EXPECT_EQ(read.damaged[2].line, 2);
  EXPECT_NE(read.damaged[2].reason.find("тем же id, что в " + (folder / "class/pc01-u.jsonl").string() + ":1"),
            std::string::npos)
      << read.damaged[2].reason;
  ASSERT_EQ(read.unreadable.size(), 1u);
  EXPECT_EQ(read.unreadable[0].path, folder / "missing");
  EXPECT_EQ(read.unreadable[0].reason, "файл не найден");
}

// IsFileOfRecord compares a file's name with what the record's own host and user would give,
// optionally followed by a dash and a non-empty ending. The name alone could not be split, since a
// host such as kab12-pc01 has a dash itself.
TEST(JournalReader, AFileIsAComputersByTheBeginningOfItsName) {
  struct Case {
    const char* name;
    const char* host;
    const char* user;
    bool own;
  };
  const Case cases[] = {
      {"pc01-u.jsonl", "pc01", "u", true},
      {"pc01-u-0f3a.jsonl", "pc01", "u", true},
      {"kab12-pc01-ученик.jsonl", "kab12-pc01", "ученик", true},
      {"kab12-pc01-ученик-77.jsonl", "kab12-pc01", "ученик", true},
      {"pc_01-u.jsonl", "pc/01", "u", true},  // as the writer names it
      {"pc02-u.jsonl", "pc01", "u", false},
      {"pc01-uu.jsonl", "pc01", "u", false},
      {"pc01-u-.jsonl", "pc01", "u", false},
      {"pc01-u.jsonl.jsonl", "pc01", "u", false},
      {"x-pc01-u.jsonl", "pc01", "u", false},
  };
  for (const Case& c : cases) {
    RunRecord record = SampleExam(c.host);
    record.user = c.user;
    EXPECT_EQ(IsFileOfRecord(c.name, record), c.own) << c.name;
  }
}

// Three thousand folders one in another, under a limit of 1,024 open files
// and far past the longest path the system takes: read whole.
TEST(JournalReader, ReadsAChainOfFoldersDeeperThanDescriptorsAndPathsAllow) {
  TempFolder folder;
  constexpr int kDepth = 3000;
  int written = 0;
  {
    files::FileDescriptor here(::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY));
    for (int level = 1; level <= kDepth; ++level) {
      // Each folder is made relative to the descriptor of the one above it. A full path would not
      // do: 3000 levels of "/d" are 6000 characters, past Linux's limit of 4096.
      ASSERT_EQ(::mkdirat(here.Get(), "d", 0755), 0) << level;
      here = files::FileDescriptor(::openat(here.Get(), "d", O_RDONLY | O_DIRECTORY));
      ASSERT_TRUE(here.IsOpen()) << level;
      // Every 75th level gets a journal, 40 in all, the last of them in the deepest folder, so a
      // walk that stops early comes out short.
      if (level % 75 == 0) {
        const std::string line = JournalLine(SampleExam("pc01", level));
        const files::FileDescriptor file(::openat(here.Get(), "pc01-u.jsonl", O_WRONLY | O_CREAT, 0644));
        ASSERT_EQ(files::WriteAll(file.Get(), line), 0);
        ++written;
      }
    }
  }
  const testing::ChildOutcome outcome = testing::RunInChild({}, [&folder] {
    // Both the soft and the hard limit are lowered, in the child alone; the 3000 folders cannot
    // all be held open at once under it.
    const rlimit limit{1024, 1024};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("no limit");
    const fs::path paths[] = {folder.Path()};
    const JournalsRead read = ReadJournals(paths);
    std::string said = std::to_string(read.records.size()) + " records, " + std::to_string(read.unreadable.size()) +
                       " unreadable, " + std::to_string(read.foldersRead.size()) + " folders";
    // The reasons go into the answer, so a failed comparison shows why something was not read.
    for (const Unreadable& unreadable : read.unreadable) said += "; " + unreadable.reason;
    return said;
  });
  // The folders number 3001: the 3000 made here and the temporary folder the walk starts from.
  EXPECT_EQ(outcome.said,
            std::to_string(written) + " records, 0 unreadable, " + std::to_string(kDepth + 1) + " folders");
  // Taken apart a level at a time from the top: no path grows long.
  const fs::path top = folder / "d", lifted = folder / "lifted";
  while (fs::exists(top)) {
    std::error_code ignored;
    // Only some levels hold a journal, so finding none to remove is no error.
    fs::remove(top / "pc01-u.jsonl", ignored);
    if (fs::exists(top / "d")) {
      fs::rename(top / "d", lifted);
      // remove takes only an empty folder, so the journal must be gone and the inner folder moved
      // out before this. Only then is the name free for the lifted folder.
      fs::remove(top);
      fs::rename(lifted, top);
    } else {
      fs::remove(top);
    }
  }
}

// Many more journal files than descriptors: the readers are handed a few
// at a time, and every one is read.
TEST(JournalReader, ReadsMoreFilesThanItMayHoldOpen) {
  TempFolder folder;
  constexpr int kFiles = 400;
  for (int i = 0; i < kFiles; ++i) {
    // A host for each file, since a record is counted only in a file named for its host and user.
    const std::string host = "pc" + std::to_string(i);
    std::string lines;
    for (int run = 0; run < 40; ++run)
      lines += JournalLine(SampleExam(host, run));  // enough that reading outlasts the walk
    folder.Write("class/" + host + "-u.jsonl", lines);
  }
  const testing::ChildOutcome outcome = testing::RunInChild({}, [&folder] {
    // 48 descriptors for 400 files, with the standard streams and the walk's folders drawing on
    // the same limit.
    const rlimit limit{48, 48};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("no limit");
    const fs::path paths[] = {folder / "class"};
    const JournalsRead read = ReadJournals(paths);
    return std::to_string(read.records.size()) + " records, " + std::to_string(read.unreadable.size()) + " unreadable";
  });
  EXPECT_EQ(outcome.said, std::to_string(kFiles * 40) + " records, 0 unreadable");
}

// What an ordinary user may not read, and what is no journal file, is
// named with its reason; the rest is read.
TEST(JournalReader, NamesEveryFileAndFolderItCannotRead) {
  TempFolder folder;
  // The child reads as an ordinary user, who must be able to pass through the temporary folder to
  // reach anything in it.
  fs::permissions(folder.Path(), fs::perms(0755));
  folder.Write("class/pc01-u.jsonl", JournalLine(SampleExam("pc01", 1)));
  folder.Write("class/closed/pc02-u.jsonl", JournalLine(SampleExam("pc02", 2)));
  // Closed only after the journal inside has been written. That journal cannot be named by the
  // reader, so the folder is what gets reported.
  fs::permissions(folder / "class/closed", fs::perms(0));
  folder.Write("class/secret-u.jsonl", JournalLine(SampleExam("secret", 3)));
  fs::permissions(folder / "class/secret-u.jsonl", fs::perms(0));
  // A pipe with a journal's name: a plain open for reading would wait for a writer that never
  // comes, so the reader has to report it without hanging.
  ASSERT_EQ(::mkfifo((folder / "class/pipe-u.jsonl").c_str(), 0644), 0);
  fs::create_directories(folder / "elsewhere");
  fs::create_directory_symlink(folder / "elsewhere", folder / "class/linked");
  fs::create_symlink(folder / "gone.jsonl", folder / "class/dangling-u.jsonl");
  // Permission bits do not hold root back, so the refusals can be seen only under an ordinary
  // user.
  const testing::ChildOutcome outcome = testing::RunInChild({.asOrdinaryUser = true}, [&folder] {
    const fs::path paths[] = {folder / "class"};
    const JournalsRead read = ReadJournals(paths);
    std::string said = std::to_string(read.records.size()) + " records\n";
    for (const Unreadable& unreadable : read.unreadable) {
      // Paths are given relative to the temporary folder, whose own name changes from run to run,
      // so the expected text can be fixed.
      said += unreadable.path.lexically_relative(folder.Path()).string() + ": " + unreadable.reason + "\n";
    }
    return said;
  });
  // The order is compared as well: the entries of the class folder come by name, and the folder
  // that could not be opened comes after them.
  EXPECT_EQ(outcome.said,
            "1 records\n"
            "class/dangling-u.jsonl: файл не найден\n"
            "class/linked: ссылка на папку: по ней не читается, укажите саму папку\n"
            "class/pipe-u.jsonl: это не обычный файл\n"
            "class/secret-u.jsonl: нет доступа к файлу\n"
            "class/closed: нет доступа к папке\n");
}

}  // namespace
}  // namespace quiz::journal
