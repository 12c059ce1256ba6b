// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The columns of a report, each once: its heading, which of the four forms
// show it (the terminal's table, the CSV, the workbook, the page), its text,
// and how a workbook holds its value. A column added here appears in every
// form that names it, with one heading.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "journal/run_record.h"
#include "report/report.h"

namespace quiz::report {

enum Form : unsigned { kTable = 1, kCsv = 2, kWorkbook = 4, kPage = 8 };

// How a workbook holds a column's value.
enum class CellKind {
  Text,
  Whole,     // a whole number
  Score,     // a percent shown with one decimal
  When,      // a date and time
  Duration,  // seconds, shown as м:сс
};

template <typename Row>
struct Column {
  std::string_view heading;
  unsigned forms;  // Form bits
  CellKind kind;
  // The cell as text, the CSV's and the page's form of it; empty for none.
  std::string (*text)(const Row&);
  // The value a workbook holds for any kind but Text; nothing for none.
  std::optional<double> (*number)(const Row&) = nullptr;
  double width = 10;  // in a workbook, in characters
};

// The runs' columns, in the order every form shows them.
std::span<const Column<RunRecord>> RunColumns();

// One row of the questions: a test's question, in exam or in training.
struct QuestionRow {
  const TestQuestions* test;
  bool exam;
  const QuestionStats* question;
};

std::span<const Column<QuestionRow>> QuestionColumns();

// The rows of QuestionColumns for these tests, exam before training.
std::vector<QuestionRow> QuestionRowsOf(std::span<const TestQuestions> tests);

// The columns a form shows, in their order.
template <typename Row>
std::vector<const Column<Row>*> ColumnsFor(std::span<const Column<Row>> columns, Form form) {
  std::vector<const Column<Row>*> shown;
  for (const Column<Row>& column : columns) {
    if (column.forms & form) shown.push_back(&column);
  }
  return shown;
}

}  // namespace quiz::report
