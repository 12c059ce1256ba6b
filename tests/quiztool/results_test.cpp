// SPDX-License-Identifier: GPL-3.0-or-later
// quiztool results: how a class did, from the journals of its computers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "journal/identity.h"
#include "journal/run_record.h"
#include "quiztool/command_line.h"
#include "tests/quiztool/run_quiztool.h"
#include "tests/support/command_output.h"
#include "tests/support/temp_folder.h"

namespace quiz::authoring {
namespace {

namespace fs = std::filesystem;
using journal::RunRecord;

using testing::Outcome;
using testing::Quiztool;

// Checks the "results" command end to end: records are written as journals into a temporary
// folder, the command runs in process, and the exit code, both output streams and the report files
// are compared. Exam builds a plausible record, a test then spoils or changes some fields, and
// Lines turns the records into journal text. The exit codes expected are 0 for a clean run, 1 when
// a line is not counted or a report is refused, and 2 for a wrong command line. A record's
// computer and user must agree with its journal's name, so records left as Exam makes them belong
// in pc01-u.jsonl.
RunRecord Exam(const std::string& student, const std::string& day, int right, int grade, bool finished = true) {
  RunRecord record;
  // A fresh id for each record matters: a second, different record under a known id is reported
  // and not counted.
  record.id = journal::NewRecordId();
  // The table is expected to show 09:30, the clock time as written here, without the offset.
  record.time = day + "T09:30:00+03:00";
  record.program = "exam";
  record.student = student;
  record.user = "u";
  record.host = "pc01";
  record.test = "/школа/geography.key";
  record.testId = "aaaa";
  record.questions = {1, 2, 3, 4};
  // The first answers are the right ones, so the count fixes which questions were missed: 3 gives
  // бббг, with only question 4 wrong. The figures expected for single questions rest on this
  // order.
  for (int i = 0; i < 4; ++i) {
    record.answers.push_back(i < right ? "б" : "г");
    record.right.push_back(i < right);
  }
  record.rightCount = right;
  record.asked = 4;
  // A percentage, not a fraction: 3 of 4 gives 75, which the CSV shows as 75,0.
  record.score = right * 100.0 / 4;
  record.grade = grade;
  // Appears as 1:05 in the printed table but as plain 65 in the CSV.
  record.seconds = 65;
  record.version = "1.0.0";
  record.finished = finished;
  return record;
}

// Every record ends with a newline, the last one too, so text appended by a test starts a line of
// its own.
std::string Lines(const std::vector<RunRecord>& records) {
  std::string lines;
  for (const RunRecord& record : records) lines += journal::ToJsonLine(record) + "\n";
  return lines;
}

// Four runs in two files, one of them in a folder below, so the command has to descend into
// subfolders. Three pupils are expected from four runs because Петрова has both a training and an
// exam.
TEST(QuiztoolResults, PrintsTheRunsByTimeAndTheSummaryOfAClass) {
  testing::TempFolder folder;
  RunRecord training = Exam("Петрова Анна", "2026-12-20", 2, 2);
  training.program = "training";
  // A training without score and grade must show dashes in those columns and stay out of the exam
  // average.
  training.score.reset(), training.grade.reset();
  // The file holds 21, 22 and then 20 December, so printing in file order would fail the
  // comparison of positions below.
  folder.Write("class/pc01-u.jsonl",
               Lines({Exam("Иванов Пётр", "2026-12-21", 4, 5), Exam("Петрова Анна", "2026-12-22", 2, 2), training}));
  // The name carries a terminal sequence that would set the window title if it were printed raw.
  RunRecord abandoned = Exam("Сидоров\x1b]2;X\x07", "2026-12-23", 1, 2, false);
  abandoned.host = "pc02";
  // Only the grade is removed; the score of 25 stays. The average therefore shows that an
  // unfinished exam is left out because it is unfinished, not because it has no score.
  abandoned.grade.reset();
  folder.Write("class/room/pc02-u.jsonl", Lines({abandoned}));
  const Outcome all = Quiztool({"results", (folder / "class").string()});
  EXPECT_EQ(all.code, 0) << all.err;
  const std::size_t first = all.out.find("2026-12-20 09:30  Петрова Анна"),
                    second = all.out.find("2026-12-21 09:30  Иванов Пётр"), last = all.out.find("2026-12-23 09:30");
  EXPECT_NE(first, std::string::npos) << all.out;
  EXPECT_LT(first, second) << "by time, not in the order of the file";
  EXPECT_LT(second, last);
  // Cuts out the one row, so the columns checked next cannot be matched by another run's row.
  const std::string firstRow = all.out.substr(first, all.out.find('\n', first) - first);
  // The padding is part of the expectation: asked 4, right 2, no score, no grade, 1:05, finished.
  EXPECT_NE(firstRow.find("  тренировка  geography.key  4       2      —      —       1:05   да"), std::string::npos)
      << firstRow;
  EXPECT_NE(all.out.find("1:05"), std::string::npos);
  EXPECT_NE(all.out.find("Попыток: 4 (не закончено: 1)"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("Учеников: 3"), std::string::npos);
  // Finished exams only: (100 + 50) / 2 = 75. Counting the abandoned run's 25 as well would give
  // 58,3.
  EXPECT_NE(all.out.find("Средний балл законченных экзаменов: 75,0 %"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("«5» — 1, «4» — 0, «3» — 0, «2» — 1"), std::string::npos) << all.out;
  EXPECT_EQ(all.out.find('\x1b'), std::string::npos);  // a name reaches the terminal printable
  // The control characters are spelled out as visible text, a backslash, x and two capital hex
  // digits, rather than dropped.
  EXPECT_NE(all.out.find("Сидоров\\x1B]2;X\\x07"), std::string::npos);

  // Both ways of writing a date must select the same runs. Since and until name the same day, so
  // one run being left proves both ends inclusive. Options are also given before and after the
  // folder, with a space and with an equals sign.
  for (const char* since : {"2026-12-22", "22.12.2026"}) {
    const Outcome dated = Quiztool({"results", "--since", since, (folder / "class").string(), "--until=22.12.2026"});
    EXPECT_NE(dated.out.find("Попыток: 1 "), std::string::npos) << since << dated.out;
    EXPECT_NE(dated.out.find("Петрова Анна"), std::string::npos);
  }
}

TEST(QuiztoolResults, NamesDamagedLinesAndStillCountsTheRest) {
  testing::TempFolder folder;
  folder.Write("pc01-u.jsonl", Lines({Exam("А", "2026-12-21", 4, 5)}) + "{\"id\": \"cut sh");
  const Outcome outcome = Quiztool({"results", (folder / "pc01-u.jsonl").string()});
  EXPECT_EQ(outcome.code, 1);
  EXPECT_NE(outcome.err.find((folder / "pc01-u.jsonl").string() + ":2: "), std::string::npos) << outcome.err;
  // The space after the number keeps 1 from matching 10 or 12.
  EXPECT_NE(outcome.out.find("Попыток: 1 "), std::string::npos);
  // Mistakes in the command line give 2, apart from the 1 for damaged journals: no journal named,
  // a two-digit year, days the calendar lacks, a test file that does not exist, and an option of
  // another command. The first element names its type because the element type cannot be deduced
  // from nested braces alone.
  for (const std::vector<std::string>& wrong : {std::vector<std::string>{"results"},
                                                {"results", "--since", "24.12.26", "x"},
                                                {"results", "--since", "2026-02-30", "x"},
                                                {"results", "--until", "31.04.2026", "x"},
                                                {"results", "--test", (folder / "missing.key").string(), "x"},
                                                {"check", "--csv", "a", "k"}}) {
    EXPECT_EQ(Quiztool(wrong).code, 2) << wrong[2];
  }
}

// What no run could leave, a second record under a known id, a record in
// another computer's file, a file name of control characters: each named
// printable with its file and line, none counted, exit 1.
TEST(QuiztoolResults, EveryLineNotCountedIsNamedPrintable) {
  testing::TempFolder folder;
  const RunRecord first = Exam("Иванов", "2026-12-21", 4, 5);
  RunRecord forged = Exam("Другой", "2026-12-21", 1, 2);
  // The same id with other contents. Its computer is set to pc02 to fit the file it goes into, so
  // the id is the only thing wrong with it.
  forged.id = first.id;
  forged.host = "pc02";
  RunRecord badTime = Exam("Время", "2026-12-21", 4, 5);
  // Begins like a proper date, then turns into terminal sequences; the message has to quote the
  // value, and quote it escaped.
  badTime.time = "2026-12-22T\x1b[2J\x1b[31m:";
  RunRecord inf = Exam("Балл", "2026-12-21", 4, 5);
  // Large but still finite, so a check for infinity alone would let it through; the range of 0 to
  // 100 has to catch it.
  inf.score = 1e308;
  // A valid record whose name hides U+009B, a control character, and U+202E, which reverses the
  // direction of text. It must be counted and printed escaped. The literal is split because a hex
  // escape takes in every hex digit after it: the 2 of "2J" and the c of "cod" would be swallowed.
  RunRecord hidden = Exam(
      "Имя\xc2\x9b"
      "2J\xe2\x80\xae"
      "cod.exe",
      "2026-12-21", 4, 5);
  hidden.host = "pc02";
  folder.Write("j/pc01-u.jsonl", Lines({first, badTime, inf}));
  folder.Write("j/pc02-u.jsonl", Lines({forged, hidden, Exam("Чужой", "2026-12-21", 4, 5)}));
  // Here the file's own name carries the control characters, and its content is not JSON, which
  // forces the name into a message.
  folder.Write("j/\x1b]0;owned\x07.jsonl", "{\n");
  const Outcome outcome = Quiztool({"results", (folder / "j").string()});
  EXPECT_EQ(outcome.code, 1);
  const std::string j = (folder / "j").string();
  for (const std::string& said :
       {j + "/\\x1B]0;owned\\x07.jsonl:1: строка не JSON", j + "/pc01-u.jsonl:2: время «2026-12-22T\\x1B[2J\\x1B[31m:»",
        j + "/pc01-u.jsonl:3: балл не от 0 до 100",
        j + "/pc02-u.jsonl:1: запись с тем же id, что в " + j + "/pc01-u.jsonl:1, но другая: взята та",
        j + "/pc02-u.jsonl:3: запись компьютера «pc01» и пользователя «u» в "
            "файле другого: не учтена"}) {
    EXPECT_NE(outcome.err.find(said), std::string::npos) << said << " in\n" << outcome.err;
  }
  // The longer characters are searched for as whole sequences: a lone 0x9B byte would also match
  // the second byte of the letter Л.
  for (const std::string& raw :
       {std::string("\x1b"), std::string("\x07"), std::string("\xc2\x9b"), std::string("\xe2\x80\xae")}) {
    EXPECT_EQ(outcome.err.find(raw), std::string::npos);
    EXPECT_EQ(outcome.out.find(raw), std::string::npos);
  }
  EXPECT_NE(outcome.out.find("Имя\\u009B2J\\u202Ecod.exe"), std::string::npos) << outcome.out;
  // The two counted are Иванов and the record with the hidden characters in its name; the other
  // five lines are refused.
  EXPECT_NE(outcome.out.find("Попыток: 2 "), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("Иванов"), std::string::npos);
  EXPECT_EQ(outcome.out.find("Другой"), std::string::npos) << "the first record under an id stands";
}

TEST(QuiztoolResults, WritesCsvForARussianSpreadsheet) {
  testing::TempFolder folder;
  // The first name contains the separator and quotes, so the field must be quoted with its quotes
  // doubled. The second would be taken for a formula by a spreadsheet, so an apostrophe is
  // expected before it.
  folder.Write("pc01-u.jsonl", Lines({Exam("Иванов; \"Пётр\"", "2026-12-21", 3, 4), Exam("=1+1", "2026-12-21", 1, 2)}));
  // Written only so that the folder exists before the report goes into it.
  folder.Write("out/notes.txt", "");
  const Outcome outcome =
      Quiztool({"results", "--csv", (folder / "out/итоги.csv").string(), (folder / "pc01-u.jsonl").string()});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  const std::string runs = folder.Read("out/итоги.csv");
  // Searching backwards from position 0 can match only at the start, so this checks that the file
  // begins with the UTF-8 mark and then the header.
  EXPECT_EQ(runs.rfind("\xEF\xBB\xBF"
                       "Дата;Ученик;Логин;Компьютер;Программа;Тест;",
                       0),
            0u)
      << runs;
  EXPECT_NE(runs.find(";\"Иванов; \"\"Пётр\"\"\";"), std::string::npos) << runs;
  EXPECT_NE(runs.find(";'=1+1;"), std::string::npos) << runs;
  EXPECT_NE(runs.find(";экзамен;geography.key;4;3;75,0;4;65;да;нет;1 2 3 4;бббг;/школа/geography.key\r\n"),
            std::string::npos)
      << runs;
  // One option writes two files: the second takes its name from the first, with a suffix before
  // the extension.
  const std::string questions = folder.Read("out/итоги-вопросы.csv");
  // Both pupils got question 1 right: 2 answers, 100,0 and no wrong answer to name. Both missed
  // question 4, hence 0,0 and г below.
  EXPECT_NE(questions.find("\r\ngeography.key;экзамен;1;;2;100,0;\r\n"), std::string::npos) << questions;
  EXPECT_NE(questions.find("\r\ngeography.key;экзамен;4;;2;0,0;г\r\n"), std::string::npos) << questions;
}

// A report written over a journal, or into a folder read, would be read as
// a journal next time or lose one: refused, however the path leads there,
// before anything is written.
TEST(QuiztoolResults, NeverWritesOverOrAmongTheJournalsItReads) {
  testing::TempFolder folder;
  const std::string journal = Lines({Exam("А", "2026-12-21", 4, 5)});
  folder.Write("j/pc01-u.jsonl", journal);
  RunRecord other = Exam("Б", "2026-12-21", 4, 5);
  other.host = "pc03";
  folder.Write("j/sub/pc03-u.jsonl", Lines({other}));
  folder.Write("out/.keep", "");
  // A hard link has a path of its own outside the journals, so comparing paths cannot reveal it;
  // the files themselves must be compared.
  ASSERT_EQ(::link((folder / "j/pc01-u.jsonl").c_str(), (folder / "out/linked.html").c_str()), 0);
  // Sits where the second CSV would go when r.csv is asked for: the path given is harmless, the
  // one derived from it is a journal.
  ASSERT_EQ(::link((folder / "j/pc01-u.jsonl").c_str(), (folder / "out/r-вопросы.csv").c_str()), 0);
  fs::create_directory_symlink(folder / "j/sub", folder / "out/into");
  // Its target does not exist yet, but writing through the link would create it inside the
  // journals' folder.
  fs::create_symlink(folder / "j/planted.html", folder / "out/dangling.html");
  const std::string j = (folder / "j").string(), out = (folder / "out").string();
  struct Case {
    const char* name;
    std::vector<std::string> line;
    const char* says;
  };
  const Case cases[] = {
      {"a journal by its path", {"--html", j + "/pc01-u.jsonl", j}, ".jsonl"},
      {"into the folder read", {"--csv", j + "/pc03-u.csv", j}, "внутри папки журналов"},
      {"into a folder below", {"--xlsx", j + "/sub/r.xlsx", j}, "внутри папки журналов"},
      {"a hard link to a journal", {"--html", out + "/linked.html", j}, "это файл журнала"},
      {"the questions' file on a journal", {"--csv", out + "/r.csv", j}, "это файл журнала"},
      {"through a link into the folder", {"--html", out + "/into/r.html", j}, "внутри папки журналов"},
      {"a dangling link into the folder", {"--html", out + "/dangling.html", j}, "внутри папки журналов"},
      {"a name a reader takes for a journal", {"--csv", out + "/r.jsonl", j}, ".jsonl"},
      {"the folder read itself", {"--html", j + "/sub", j}, "это папка журналов"},
      {"a journal given as a file", {"--html", out + "/linked.html", j + "/pc01-u.jsonl"}, "это файл журнала"},
  };
  // Each refusal must leave standard output empty and the journal byte for byte as it was.
  for (const Case& c : cases) {
    std::vector<std::string> line = {"results"};
    line.insert(line.end(), c.line.begin(), c.line.end());
    const Outcome outcome = Quiztool(line);
    EXPECT_EQ(outcome.code, 1) << c.name;
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << c.name << ": " << outcome.err;
    EXPECT_EQ(outcome.out, "") << c.name << ": nothing is written";
    EXPECT_EQ(folder.Read("j/pc01-u.jsonl"), journal) << c.name;
  }
  // Includes the places where writing through the links would land, such as j/sub/r.html for
  // out/into/r.html. That out/r.csv is absent shows the first file is not written when the second
  // one is refused.
  for (const char* made : {"j/pc03-u.csv", "j/pc03-u-вопросы.csv", "j/sub/r.xlsx", "out/r.csv", "j/sub/r.html",
                           "out/r.jsonl", "out/r-вопросы.jsonl", "j/planted.html"}) {
    EXPECT_FALSE(fs::exists(folder / made)) << made;
  }
  // The counterpart: the same folder, links and all, is accepted when the two files to be written
  // touch no journal.
  const Outcome fine = Quiztool({"results", "--csv", out + "/fine.csv", j});
  EXPECT_EQ(fine.code, 0) << fine.err;
  EXPECT_TRUE(fs::exists(folder / "out/fine-вопросы.csv"));
}

// A test of the teacher's, found by its name, gives the report its
// questions' texts; the page says what it covers.
TEST(QuiztoolResults, ReportsEachTestWithItsQuestionsAndSaysWhatItCovers) {
  testing::TempFolder folder;
  const std::string key =
      testing::KeyRecord("\xe1") + testing::KeyRecord("\xe1") + testing::KeyRecord("\xe1") + testing::KeyRecord("\xe1");
  std::string text;
  // The text is in Windows-1251, two lines for each question: the marker with its number, then the
  // question itself.
  for (int i = 1; i <= 4; ++i)
    text += "\xc2\xee\xef\xf0\xee\xf1\xb9" + std::to_string(i) + "\r\n\xc2\xee\xef\xf0\xee\xf1 " + std::to_string(i) +
            "\r\n";
  folder.Write("tests/geography.key", key);
  folder.Write("tests/obj/geography.key.otv", text);  // Вопрос№N / Вопрос N
  std::vector<RunRecord> runs = {Exam("А", "2026-12-21", 3, 4), Exam("Б", "2026-12-22", 2, 2)};
  // The id is computed from the test's own bytes, so these runs belong to exactly this key and
  // text. The history run below keeps an id and a name that no file in the tests folder has.
  for (RunRecord& run : runs) run.testId = journal::TestIdOf(key, text).value();
  RunRecord history = Exam("В", "2026-12-22", 0, 2);
  history.test = "/школа/history.key";
  history.testId = "bbbb";
  runs.push_back(history);
  folder.Write("j/pc01-u.jsonl", Lines(runs));
  const std::string page = (folder / "page.html").string(), csv = (folder / "r.csv").string();
  const Outcome all = Quiztool(
      {"results", "--tests", (folder / "tests").string(), "--html", page, "--csv", csv, (folder / "j").string()});
  ASSERT_EQ(all.code, 0) << all.err;
  const std::string html = folder.Read("page.html");
  EXPECT_NE(html.find("<h1>Результаты тестов</h1>"), std::string::npos);
  EXPECT_NE(html.find("<h2>Вопросы теста geography.key</h2>"), std::string::npos) << html;
  EXPECT_NE(html.find("<h2>Вопросы теста history.key</h2>"), std::string::npos);
  EXPECT_NE(html.find(">Вопрос 3</text>"), std::string::npos);
  EXPECT_NE(html.find(">Вопрос 3</text>"), std::string::npos);
  EXPECT_NE(html.find("<td>экзамен</td>"), std::string::npos);
  const std::string questions = folder.Read("r-вопросы.csv");
  // Question 3 was answered right by one pupil and wrong by the other, hence 50,0 with г as the
  // wrong answer, and its text comes from the test. The history row below has that field empty.
  EXPECT_NE(questions.find("\r\ngeography.key;экзамен;3;Вопрос 3;2;50,0;г\r\n"), std::string::npos) << questions;
  EXPECT_NE(questions.find("\r\nhistory.key;экзамен;3;;1;0,0;г\r\n"), std::string::npos) << questions;

  // The history run is also dated 22 December, so only the test filter can remove it, while the
  // date removes the first pupil's run. The page overwrites the earlier one.
  const Outcome one = Quiztool({"results", "--test", (folder / "tests/geography.key").string(), "--since", "22.12.2026",
                                "--html", page, (folder / "j").string()});
  ASSERT_EQ(one.code, 0) << one.err;
  const std::string filtered = folder.Read("page.html");
  EXPECT_NE(filtered.find("<h1>Результаты тестов: тест geography.key, с 22.12.2026</h1>"), std::string::npos)
      << filtered.substr(0, 2000);
  EXPECT_EQ(filtered.find("history.key"), std::string::npos);
  EXPECT_NE(filtered.find(">Вопрос 1</text>"), std::string::npos);
}

// The workbook as a spreadsheet reads it back: its sheets, and the runs'
// sheet set to print one page wide.
TEST(QuiztoolResults, WritesAWorkbookThatPrintsOnePageWide) {
  testing::TempFolder folder;
  folder.Write("pc01-u.jsonl", Lines({Exam("Иванов Пётр", "2026-12-21", 3, 4), Exam("Б", "2026-12-22", 1, 2)}));
  const Outcome outcome =
      Quiztool({"results", "--xlsx", (folder / "class.xlsx").string(), (folder / "pc01-u.jsonl").string()});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  // The script's path is joined to the literal when compiled; the quotes around the workbook's
  // path are for the shell.
  const std::string read =
      testing::Output("python3 " QUIZ_TESTS_DIR "/report/read_workbook.py '" + (folder / "class.xlsx").string() + "'");
  // One page wide with a height of 0 means as many pages down as the rows need.
  for (const char* expected : {"{\"sheets\": {\"Результаты\": [", "\"Вопросы\": [", "\"Оценки\": [",
                               "\"B\": \"Иванов Пётр\"", "\"F\": \"geography.key\"", "\"L\": \"да\"",
                               "\"Результаты\": {\"orientation\": \"landscape\", \"paper\": \"9\", \"fit_width\": "
                               "\"1\", \"fit_height\": \"0\", \"fit_to_page\": true"}) {
    EXPECT_NE(read.find(expected), std::string::npos) << expected << " in " << read;
  }
}

}  // namespace
}  // namespace quiz::authoring
