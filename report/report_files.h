// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The report as files a teacher opens: a workbook for a spreadsheet and a
// page for a browser or a printer.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "journal/run_record.h"
#include "report/report.h"

namespace quiz::report {

// What a workbook's sheet holds at most, as spreadsheets have it; smaller
// in tests.
struct WorkbookLimits {
  std::size_t rowsPerSheet = 1'048'576;  // the heading's row included
  std::size_t cellCharacters = 32'767;
};

struct Workbook {
  std::string bytes;
  std::vector<std::string> warnings;  // in Russian: what had to be cut to fit
};

// One workbook with the sheets "Результаты" (the runs, with real dates and
// numbers; runs past a sheet's rows go on in "Результаты (2)" and on),
// "Вопросы" (per test and question) and "Оценки" (grade counts); each sheet
// prints one page wide, in landscape, its heading's row on every page. A
// text longer than a cell holds is cut with "…" and a warning. Made by
// libxlsxwriter in a private temporary folder but for the rows of the runs
// and the questions, written in its forms and deflated a piece a core, and
// returned in memory, so that the caller writes the teacher's file whole;
// nothing, with the reason in `failure`, when it could not be made.
std::optional<Workbook> MakeWorkbook(std::span<const RunRecord> records, std::span<const TestQuestions> tests,
                                     std::string& failure, const WorkbookLimits& limits = {});

// One self-contained Russian page: its heading names what the report covers
// (`scope`, see ScopeOf), then the summary, a bar chart of grades, per test
// a bar per question of percent right (exam and training apart), the
// hardest first, and the runs; inline SVG with text a screen reader reads;
// no script, no font or picture from outside.
std::string HtmlReport(std::span<const RunRecord> records, std::span<const TestQuestions> tests,
                       const std::string& scope);

}  // namespace quiz::report
