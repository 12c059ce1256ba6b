// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/report_columns.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quiz::report {
namespace {

// Rounds to the nearest whole, halves away from zero: 89.5 gives 90.
std::string Whole(double value) { return std::to_string(static_cast<long long>(std::llround(value))); }

// "66,7": a decimal comma, as a Russian spreadsheet reads it; to_chars, as
// a hundred thousand of them are made for one report.
std::string OneDecimal(double value) {
  char text[32];
  // One digit after the point, rounded: 66.666 gives 66.7. to_chars ignores the locale, so the
  // point is the one character to turn into a comma.
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
  // A number too long for the buffer makes to_chars fail; the text is then empty rather than cut.
  std::string out(text, error == std::errc() ? end : text);
  std::ranges::replace(out, '.', ',');
  return out;
}

std::string QuestionList(const RunRecord& record) {
  // Blanks between the numbers: "1,2" or "1;2" would be a number or two cells in a spreadsheet.
  std::string list;
  for (const std::int32_t number : record.questions) {
    if (!list.empty()) list += ' ';
    list += std::to_string(number);
  }
  return list;
}

std::string Answers(const RunRecord& record) {
  std::string letters;
  for (const std::string_view letter : record.answers) letters += letter;
  return letters;
}

// 2026-12-24T10:15:00+03:00 as the days since 1899-12-30 a workbook counts,
// in the run's own local time.
std::optional<double> WorkbookDate(const RunRecord& record) {
  const std::optional<double> instant = journal::InstantOf(record.time);
  // Stops here before the offset is cut out: on a text shorter than six characters, size() - 6
  // would wrap round and substr would throw.
  if (!instant) return std::nullopt;
  const std::string_view offset = std::string_view(record.time).substr(record.time.size() - 6);
  const int sign = offset[0] == '-' ? -1 : 1;
  // The sign covers hours and minutes alike: +03:00 gives 10,800 and -03:30 gives -12,600.
  const int seconds =
      sign * (((offset[1] - '0') * 10 + (offset[2] - '0')) * 3600 + ((offset[4] - '0') * 10 + (offset[5] - '0')) * 60);
  // Adding the offset turns the instant back into the run's own clock; 25,569 is the number of
  // days from 1899-12-30 to 1970-01-01. The time above gives about 46,380.427, the fraction being
  // 10:15 as a part of a day.
  return (*instant + seconds) / 86'400 + 25'569;
}

// The flags choose the outputs a column is in. The first function makes its text, the second its
// number, with nullptr where there is none. A run of 65 seconds is thus 1:05 under one heading and
// 65 in the CSV. A run without a score or grade gives an empty text and no number, not 0, so that
// it can't pass for a result.
constexpr Column<RunRecord> kRunColumns[] = {
    {"Дата", kTable | kCsv | kWorkbook | kPage, CellKind::When, DateTimeOf, WorkbookDate, 18},
    {"Ученик", kTable | kCsv | kWorkbook | kPage, CellKind::Text, WhoOf, nullptr, 22},
    {"Логин", kCsv | kWorkbook, CellKind::Text, [](const RunRecord& r) { return r.user; }, nullptr, 10},
    {"Компьютер", kTable | kCsv | kWorkbook | kPage, CellKind::Text, [](const RunRecord& r) { return r.host; }, nullptr,
     12},
    {"Программа", kTable | kCsv | kWorkbook | kPage, CellKind::Text, ProgramOf, nullptr, 11},
    {"Тест", kTable | kCsv | kWorkbook | kPage, CellKind::Text, [](const RunRecord& r) { return TestTitleOf(r.test); },
     nullptr, 18},
    {"Задано", kTable | kCsv | kWorkbook | kPage, CellKind::Whole,
     [](const RunRecord& r) { return std::to_string(r.asked); },
     [](const RunRecord& r) { return std::optional<double>(r.asked); }, 7},
    {"Верно", kTable | kCsv | kWorkbook | kPage, CellKind::Whole,
     [](const RunRecord& r) { return std::to_string(r.rightCount); },
     [](const RunRecord& r) { return std::optional<double>(r.rightCount); }, 7},
    {"Балл", kTable | kCsv | kWorkbook | kPage, CellKind::Score,
     [](const RunRecord& r) { return r.score ? OneDecimal(*r.score) : std::string(); },
     [](const RunRecord& r) { return r.score; }, 7},
    {"Оценка", kTable | kCsv | kWorkbook | kPage, CellKind::Whole,
     [](const RunRecord& r) { return r.grade ? std::to_string(*r.grade) : std::string(); },
     [](const RunRecord& r) { return r.grade ? std::optional<double>(*r.grade) : std::nullopt; }, 7},
    {"Время", kTable | kWorkbook | kPage, CellKind::Duration, [](const RunRecord& r) { return DurationOf(r.seconds); },
     [](const RunRecord& r) { return std::optional<double>(r.seconds); }, 7},
    // A spreadsheet would read "1:05" as an hour and five minutes: the CSV gives seconds.
    {"Секунд", kCsv, CellKind::Whole, [](const RunRecord& r) { return Whole(r.seconds); }, nullptr},
    {"Закончен", kTable | kCsv | kWorkbook | kPage, CellKind::Text,
     [](const RunRecord& r) { return std::string(r.finished ? "да" : "нет"); }, nullptr, 10},
    // Kept: written by the keeper of a protected test, not by a student's window.
    {"Защищён", kTable | kCsv | kWorkbook | kPage, CellKind::Text,
     [](const RunRecord& r) { return std::string(r.kept ? "да" : "нет"); }, nullptr, 10},
    {"Вопросы", kCsv, CellKind::Text, QuestionList, nullptr},
    {"Ответы", kCsv, CellKind::Text, Answers, nullptr},
    {"Путь к тесту", kCsv | kWorkbook, CellKind::Text, [](const RunRecord& r) { return r.test; }, nullptr, 40},
};

// The row points at its test and question, and the share is worked out as the cell is made: 2
// right of 3 gives the text "66,7" but the unrounded number. A question with no common wrong
// answer gets an empty cell.
constexpr Column<QuestionRow> kQuestionColumns[] = {
    {"Тест", kCsv | kWorkbook, CellKind::Text, [](const QuestionRow& row) { return row.test->title; }, nullptr, 18},
    {"Программа", kCsv | kWorkbook, CellKind::Text,
     [](const QuestionRow& row) { return std::string(row.exam ? "экзамен" : "тренировка"); }, nullptr, 11},
    {"Вопрос", kCsv | kWorkbook, CellKind::Whole,
     [](const QuestionRow& row) { return std::to_string(row.question->number); },
     [](const QuestionRow& row) { return std::optional<double>(row.question->number); }, 7},
    {"Текст вопроса", kCsv | kWorkbook, CellKind::Text, [](const QuestionRow& row) { return row.question->text; },
     nullptr, 50},
    {"Задан раз", kCsv | kWorkbook, CellKind::Whole,
     [](const QuestionRow& row) { return std::to_string(row.question->asked); },
     [](const QuestionRow& row) { return std::optional<double>(row.question->asked); }, 9},
    {"Верно, %", kCsv | kWorkbook, CellKind::Score,
     [](const QuestionRow& row) { return OneDecimal(row.question->PercentRight()); },
     [](const QuestionRow& row) { return std::optional<double>(row.question->PercentRight()); }, 9},
    {"Чаще всего неверно", kCsv | kWorkbook, CellKind::Text,
     [](const QuestionRow& row) { return row.question->commonWrong.value_or(""); }, nullptr, 12},
};

}  // namespace

// A view of an array that lasts as long as the program, so pointers to its columns may be kept.
std::span<const Column<RunRecord>> RunColumns() { return kRunColumns; }
std::span<const Column<QuestionRow>> QuestionColumns() { return kQuestionColumns; }

// The rows hold pointers into the tests, not copies: the tests and their question lists must
// outlive the rows and not change in size meanwhile.
std::vector<QuestionRow> QuestionRowsOf(std::span<const TestQuestions> tests) {
  std::vector<QuestionRow> rows;
  for (const TestQuestions& test : tests) {
    // A question in both the exam and the training list gets a row for each, the exam's first.
    for (const QuestionStats& question : test.exam) rows.push_back({&test, true, &question});
    for (const QuestionStats& question : test.training) rows.push_back({&test, false, &question});
  }
  return rows;
}

}  // namespace quiz::report
