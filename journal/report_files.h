// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The report as files a teacher opens: a workbook for a spreadsheet and a
// page for a browser or a printer.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "journal/report.h"
#include "journal/run_record.h"

namespace quiz::journal {

// The bytes of one workbook with the sheets "Результаты" (the runs, with
// real dates and numbers), "Вопросы" (per question) and "Оценки" (grade
// counts), made by libxlsxwriter in a private temporary folder, so that the
// caller writes the teacher's file whole; nothing, with the reason in
// `failure`, when it could not be made.
std::optional<std::string> WorkbookBytes(std::span<const RunRecord> records, std::string& failure);

// One self-contained Russian page: the runs, a bar chart of grades and a bar
// per question of percent right, the hardest first, as inline SVG with text
// a screen reader reads; no script, no font or picture from outside.
std::string HtmlReport(std::span<const RunRecord> records);

}  // namespace quiz::journal
