// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a class did, from its journals: the runs as a table, a summary, and
// per question how often it was answered right and which wrong option was
// chosen most, as text for the terminal and as CSV for a spreadsheet.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "journal/run_record.h"

namespace quiz::journal {

struct ReportFilter {
  std::optional<std::string> testId;  // only runs of this test
  std::optional<std::string> since;   // YYYY-MM-DD, the local date of the run's end, inclusive
  std::optional<std::string> until;
};

// Whether a text is a date as the filter takes it: YYYY-MM-DD, a real day.
bool IsDate(const std::string& text);

// The records the filter keeps, taken over rather than copied.
std::vector<RunRecord> Filtered(std::vector<RunRecord> records, const ReportFilter& filter);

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
  int asked = 0;  // answered entries of exam runs
  int right = 0;
  std::optional<std::string> commonWrong;  // the wrong letter chosen most, the first of a tie
  double PercentRight() const { return asked == 0 ? 0 : 100.0 * right / asked; }
};

// Per question, from every answered entry of exam runs, by question number.
std::vector<QuestionStats> StatsOfQuestions(std::span<const RunRecord> records);

// Who took the run: the name typed, or the login.
std::string WhoOf(const RunRecord& record);
// "2026-12-24 10:15" from the record's time.
std::string DateTimeOf(const RunRecord& record);
// "1:05" from the seconds a run took.
std::string DurationOf(double seconds);

// The runs as a table for the terminal, then the summary. Names and paths
// are shown printable: no control character of a file reaches the terminal.
std::string TextReport(std::span<const RunRecord> records);

// RFC 4180 CSV, UTF-8 with a byte-order mark, ";" between fields and a
// decimal comma, as a Russian spreadsheet opens it: the runs, and the
// questions.
std::string RunsCsv(std::span<const RunRecord> records);
std::string QuestionsCsv(std::span<const QuestionStats> questions);

}  // namespace quiz::journal
