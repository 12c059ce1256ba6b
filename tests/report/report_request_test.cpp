// SPDX-License-Identifier: GPL-3.0-or-later
// The report as one call: what a request writes, which runs it covers, and
// each refusal with what it is about, nothing written then.

#include "report/report_request.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "tests/journal/sample_exam.h"
#include "tests/support/temp_folder.h"

namespace quiz::report {
namespace {

namespace fs = std::filesystem;
using testing::JournalLine;
using testing::SampleExam;
using testing::TempFolder;

// A class of two runs of test "ab" on 24 December and one of test "cd" on
// the 25th, and a damaged line after them.
fs::path ClassJournal(const TempFolder& folder) {
  // The number given to SampleExam ends the student's name, so the later tests can tell runs 0, 1
  // and 2 apart by name. Only this run gets another test id and day, so a filter by either one
  // picks it alone.
  journal::RunRecord other = SampleExam("pc01", 2);
  other.testId = "cd";
  other.time = "2026-12-25T09:00:00+03:00";
  folder.Write("class/pc01-u.jsonl", JournalLine(SampleExam("pc01", 0)) + JournalLine(SampleExam("pc01", 1)) +
                                         JournalLine(other) + "{\"id\": \n");
  // The folder is returned, not the file: callers pass it as the journals to read, and one refusal
  // below depends on a target lying inside it.
  return folder / "class";
}

// Keeps the order of the runs and gives a run with no student an empty string, so a comparison
// with a list of names checks count and order as well.
std::vector<std::string> StudentsOf(const ReportOutcome& outcome) {
  std::vector<std::string> students;
  for (const journal::RunRecord& run : outcome.runs) students.push_back(run.student.value_or(""));
  return students;
}

// The names in UTF-8 as the teacher types them, on Windows too (u8, not its ANSI page).
TEST(ReportRequest, WritesEveryFileAskedForAndNamesThem) {
  TempFolder folder;
  const fs::path journals = ClassJournal(folder);
  const ReportRequest request{.journals = {journals},
                              .test = std::nullopt,
                              .since = std::nullopt,
                              .until = std::nullopt,
                              .testsFolder = std::nullopt,
                              .targets = {{FileForm::Csv, folder / u8"итоги.csv"},
                                          {FileForm::Workbook, folder / u8"итоги.xlsx"},
                                          {FileForm::Page, folder / u8"итоги.html"}}};
  const ReportOutcome outcome = MakeReport(request);
  EXPECT_FALSE(outcome.refusal.has_value());
  // Three targets give four files, since the CSV form also writes its questions beside it:
  // "итоги.csv" brings "итоги-вопросы.csv" right after it. The vectors are compared in order, so
  // the list must follow the order of the targets.
  const std::vector<fs::path> written = {folder / u8"итоги.csv", folder / u8"итоги-вопросы.csv",
                                         folder / u8"итоги.xlsx", folder / u8"итоги.html"};
  EXPECT_EQ(outcome.written, written);
  // This file_size throws when the file is missing, so a name listed but never written fails here
  // too.
  for (const fs::path& file : written) EXPECT_GT(fs::file_size(file), 100u) << file;
  EXPECT_EQ(folder.Read(u8"итоги.csv"), RunsCsv(outcome.runs));
  EXPECT_EQ(outcome.runs.size(), 3u);
  // The damaged line is found, and the report is written all the same.
  ASSERT_EQ(outcome.damaged.size(), 1u);
  // Lines are counted from 1, over good and damaged ones alike.
  EXPECT_EQ(outcome.damaged[0].line, 4);
  EXPECT_TRUE(outcome.FoundProblems());
}

// With no targets MakeReport still reads and filters the journals, so the choice of runs is tested
// without writing a file.
TEST(ReportRequest, CoversTheRunsOfTheTestAndDatesAsked) {
  TempFolder folder;
  const fs::path journals = ClassJournal(folder);
  struct Case {
    const char* name;
    std::optional<ChosenTest> test;
    std::optional<std::string> since, until;
    std::vector<std::string> students;
  };
  // The window knows the test's id from the runs: the key need not be there.
  const ChosenTest known{.key = folder / "нет/география.key", .id = "cd"};
  // Both bounds take in their own day: "since" the 25th keeps the run of 09:00 that day, and
  // "until" the 24th keeps both runs of the 24th. Filters add up, so test "cd" until the 24th
  // leaves no run, which is an empty outcome and not a refusal.
  const Case cases[] = {
      {"all", std::nullopt, std::nullopt, std::nullopt, {"Иванов Пётр 0", "Иванов Пётр 1", "Иванов Пётр 2"}},
      {"since the 25th", std::nullopt, "2026-12-25", std::nullopt, {"Иванов Пётр 2"}},
      {"until the 24th", std::nullopt, std::nullopt, "2026-12-24", {"Иванов Пётр 0", "Иванов Пётр 1"}},
      {"a test by its id", known, std::nullopt, std::nullopt, {"Иванов Пётр 2"}},
      {"a test on another day", known, std::nullopt, "2026-12-24", {}},
  };
  for (const Case& c : cases) {
    const ReportRequest request{.journals = {journals},
                                .test = c.test,
                                .since = c.since,
                                .until = c.until,
                                .testsFolder = std::nullopt,
                                .targets = {}};
    const ReportOutcome outcome = MakeReport(request);
    EXPECT_FALSE(outcome.refusal.has_value()) << c.name;
    EXPECT_EQ(StudentsOf(outcome), c.students) << c.name;
    EXPECT_TRUE(outcome.written.empty()) << c.name;
  }
}

TEST(ReportRequest, RefusesWithWhatTheRefusalIsAboutAndWritesNothing) {
  TempFolder folder;
  const fs::path journals = ClassJournal(folder);
  // A plain file standing where the last case needs a folder.
  folder.Write("файл", "не папка");
  struct Case {
    const char* name;
    std::optional<ChosenTest> test;
    ReportTarget target;
    // Each case expects another alternative of the variant, so it brings its own check. The
    // lambdas hold folder and journals by reference, and both outlive the cases.
    std::function<void(const Refusal&)> check;
  };
  const Case cases[] = {
      {"a key that cannot be read",
       ChosenTest{.key = folder / "нет.key", .id = std::nullopt},
       {FileForm::Page, folder / "итоги.html"},
       [&](const Refusal& refusal) {
         // get_if gives null for any other alternative. The ASSERT after it leaves only the
         // lambda, so the loop still makes its own checks.
         const auto* refused = std::get_if<TestNotRead>(&refusal);
         ASSERT_NE(refused, nullptr);
         EXPECT_EQ(refused->key, folder / "нет.key");
         // The text is looked for in "obj" beside the key, under the key's full name with ".otv"
         // added.
         EXPECT_EQ(refused->text, folder / "obj/нет.key.otv");
       }},
      {"a name a reader takes for a journal",
       std::nullopt,
       {FileForm::Csv, folder / "итоги.jsonl"},
       [&](const Refusal& refusal) {
         const auto* refused = std::get_if<TargetRefused>(&refusal);
         ASSERT_NE(refused, nullptr);
         // The name alone is refused here: the form is CSV and the place is outside the journals.
         EXPECT_EQ(refused->target, folder / "итоги.jsonl");
         EXPECT_EQ(refused->problem, "отчёт не пишется в файл .jsonl: его приняли бы за журнал");
       }},
      {"a file among the journals",
       std::nullopt,
       {FileForm::Csv, journals / "итоги.csv"},
       [&](const Refusal& refusal) {
         const auto* refused = std::get_if<TargetRefused>(&refusal);
         ASSERT_NE(refused, nullptr);
         EXPECT_EQ(refused->target, journals / "итоги.csv");
         EXPECT_EQ(refused->problem, "это внутри папки журналов, которая читается");
       }},
      {"a folder that is a file",
       std::nullopt,
       {FileForm::Workbook, folder / "файл/итоги.xlsx"},
       [&](const Refusal& refusal) {
         const auto* refused = std::get_if<NotWritten>(&refusal);
         ASSERT_NE(refused, nullptr);
         EXPECT_EQ(refused->failure.Why(), files::WriteFailed::Reason::FolderIsFile);
         // The refusal names the file standing in the way, not the report that was to go under it.
         EXPECT_EQ(refused->File(), folder / "файл");
       }},
  };
  for (const Case& c : cases) {
    // The checks fail inside lambdas that don't know their case, so the trace adds its name.
    SCOPED_TRACE(c.name);
    const ReportRequest request{.journals = {journals},
                                .test = c.test,
                                .since = std::nullopt,
                                .until = std::nullopt,
                                .testsFolder = std::nullopt,
                                .targets = {c.target}};
    const ReportOutcome outcome = MakeReport(request);
    // Must come before the dereference below, which is undefined on an empty optional.
    ASSERT_TRUE(outcome.refusal.has_value());
    c.check(*outcome.refusal);
    EXPECT_TRUE(outcome.written.empty());
    // For the last case the path runs through a plain file, which exists reports as not found
    // instead of throwing.
    EXPECT_FALSE(fs::exists(c.target.path));
    EXPECT_FALSE(fs::exists(QuestionsFileOf(c.target.path)));
  }
}

}  // namespace
}  // namespace quiz::report
