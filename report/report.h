// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a class did, from its journals: the runs as a table, a summary, and
// per test and question how often it was answered right and which wrong
// option was chosen most, as text for the terminal and as CSV for a
// spreadsheet. The columns of the runs are one list (report_columns.h) that
// the table, the CSV, the workbook and the page all show.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "journal/run_record.h"

namespace quiz::report {

// The report is of the journal's records.
using journal::RunRecord;

struct ReportFilter {
  std::optional<std::string> testId;  // only runs of this test
  std::optional<std::string> since;   // YYYY-MM-DD, the local date of the run's end, inclusive
  std::optional<std::string> until;
};

// A date as a teacher writes it, ДД.ММ.ГГГГ or ГГГГ-ММ-ДД, as YYYY-MM-DD;
// nothing for a text that is neither or no real day.
std::optional<std::string> DateOfFilter(const std::string& text);

// "25.12.2026" of "2026-12-25".
std::string RussianDate(std::string_view isoDate);

// Whether a report with the filter shows the run.
bool ReportKeeps(const ReportFilter& filter, const RunRecord& record);

// The runs a report shows: those the filter keeps, taken over rather than
// copied, earliest first (runs of one moment in the order read).
std::vector<RunRecord> RunsOfReport(std::vector<RunRecord> records, const ReportFilter& filter);

// What a report covers, in words for its heading: "тест geography.key,
// с 21.12.2026 по 22.12.2026"; empty when nothing was filtered.
std::string ScopeOf(const ReportFilter& filter, const std::optional<std::string>& testTitle);

struct Summary {
  int runs = 0;
  int unfinished = 0;
  int students = 0;                 // names, or logins where no name was asked
  std::optional<double> meanScore;  // percent, over finished exam runs
  std::array<int, 4> grades{};      // finished exam runs with grades 2, 3, 4, 5
};

Summary Summarise(std::span<const RunRecord> records);

struct QuestionStats {
  std::int32_t number = 0;
  std::string text;  // the beginning of its text, UTF-8; empty where the test's files were not found
  int asked = 0;     // answered entries
  int right = 0;     // right (exam), right at the first try (training)
  std::optional<std::string> commonWrong;  // exam: the wrong letter chosen most, the first of a tie
  double PercentRight() const { return asked == 0 ? 0 : 100.0 * right / asked; }
};

// One test's questions, its exam and its training runs apart.
struct TestQuestions {
  std::string testId;
  std::string title;  // the key's file name
  std::vector<QuestionStats> exam, training;
};

// Per test (by its id, never by its name: two tests both have a question
// 1) and question, from every answered entry of every run, finished or
// left midway. A question's text is taken from the test's files where
// they are the files the runs took (the same id): at the path the records
// name, else a key of that file name in one of `testFolders`.
std::vector<TestQuestions> QuestionsByTest(std::span<const RunRecord> records,
                                           std::span<const std::filesystem::path> testFolders = {});

// Who took the run: the name typed, or the login.
std::string WhoOf(const RunRecord& record);
// Keeps the runs, never freed, until the process ends: a command that ends
// right after its report has the system take its memory back at once,
// where a hundred thousand records freed one by one took a fifth of the
// report's time even a chunk a thread.
void KeepUntilExit(std::vector<RunRecord> runs);

// "2026-12-24 10:15" from the record's time.
std::string DateTimeOf(const RunRecord& record);
// "1:05" from the seconds a run took.
std::string DurationOf(double seconds);
// "экзамен" or "тренировка".
std::string ProgramOf(const RunRecord& record);
// The key's file name, from the path a record names.
std::string TestTitleOf(const std::string& path);

// The runs as a table for the terminal, then the summary. Every cell is
// shown printable and cut at a width with "…", so that no file's text can
// reach the terminal raw and the table grows with the runs, not with the
// longest name among them.
std::string TextReport(std::span<const RunRecord> records);
// The same given to `write` a part at a time (the heading, rows, the
// summary), so that a large table is never held whole.
void WriteTextReport(std::span<const RunRecord> records, const std::function<void(const std::string&)>& write);

// RFC 4180 CSV, UTF-8 with a byte-order mark, ";" between fields and a
// decimal comma, as a Russian spreadsheet opens it: the runs, and the
// questions per test. A cell that a spreadsheet would take for a formula
// (one that starts with =, +, -, @, a tab or a CR) starts with ' instead.
std::string RunsCsv(std::span<const RunRecord> records);
std::string QuestionsCsv(std::span<const TestQuestions> tests);

}  // namespace quiz::report
