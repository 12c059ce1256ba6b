// SPDX-License-Identifier: GPL-3.0-or-later
#include <stdlib.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/file_errors.h"
#include "files/regular_file.h"
#include "journal/report_files.h"

namespace quiz::journal {
namespace {

// The parts of a record's local ISO time, as a spreadsheet's date.
lxw_datetime DateOf(const RunRecord& record) {
  // Starts as all zeros, so a part the scan does not reach stays 0.
  lxw_datetime date{};
  double seconds = 0;
  // The scan stops at the zone offset, which leaves the local time as written:
  // "2026-12-24T10:15:00+03:00" gives 10:15, with no shift to UTC.
  std::sscanf(record.time.c_str(), "%4d-%2d-%2dT%2d:%2d:%lf", &date.year, &date.month, &date.day, &date.hour, &date.min,
              &seconds);
  date.sec = seconds;
  return date;
}

void Runs(lxw_workbook* workbook, lxw_worksheet* sheet, std::span<const RunRecord> records) {
  // Formats belong to the workbook, which frees them when it is closed; nothing here may free
  // them.
  lxw_format* bold = workbook_add_format(workbook);
  format_set_bold(bold);
  lxw_format* when = workbook_add_format(workbook);
  // A spreadsheet stores a date as a number, and without this format the cell would show that
  // number.
  format_set_num_format(when, "dd.mm.yyyy hh:mm");
  const char* const header[] = {"Дата",   "Ученик", "Логин", "Компьютер", "Тест",   "Программа",
                                "Задано", "Верно",  "Балл",  "Оценка",    "Секунд", "Закончен"};
  // The bound must equal the length of `header`, and the column numbers below must follow its
  // order.
  for (lxw_col_t column = 0; column < 12; ++column) worksheet_write_string(sheet, 0, column, header[column], bold);
  lxw_row_t row = 1;
  for (const RunRecord& record : records) {
    lxw_datetime date = DateOf(record);
    worksheet_write_datetime(sheet, row, 0, &date, when);
    worksheet_write_string(sheet, row, 1, WhoOf(record).c_str(), nullptr);
    worksheet_write_string(sheet, row, 2, record.user.c_str(), nullptr);
    worksheet_write_string(sheet, row, 3, record.host.c_str(), nullptr);
    worksheet_write_string(sheet, row, 4, record.test.c_str(), nullptr);
    worksheet_write_string(sheet, row, 5, record.program.c_str(), nullptr);
    worksheet_write_number(sheet, row, 6, record.asked, nullptr);
    worksheet_write_number(sheet, row, 7, record.rightCount, nullptr);
    // Without a score or a grade the cell is left unwritten; a 0 there would be drawn into
    // averages made in the spreadsheet.
    if (record.score) worksheet_write_number(sheet, row, 8, *record.score, nullptr);
    if (record.grade) worksheet_write_number(sheet, row, 9, *record.grade, nullptr);
    worksheet_write_number(sheet, row, 10, record.seconds, nullptr);
    worksheet_write_boolean(sheet, row, 11, record.finished, nullptr);
    ++row;
  }
  worksheet_set_column(sheet, 0, 0, 17, nullptr);
  worksheet_set_column(sheet, 1, 4, 20, nullptr);
}

void Questions(lxw_worksheet* sheet, std::span<const RunRecord> records) {
  const char* const header[] = {"Вопрос", "Задан раз", "Верно, %", "Чаще всего неверно"};
  for (lxw_col_t column = 0; column < 4; ++column) worksheet_write_string(sheet, 0, column, header[column], nullptr);
  lxw_row_t row = 1;
  // Row 0 holds the header, so data starts at row 1, in the order of question numbers that
  // StatsOfQuestions gives.
  for (const QuestionStats& question : StatsOfQuestions(records)) {
    worksheet_write_number(sheet, row, 0, question.number, nullptr);
    worksheet_write_number(sheet, row, 1, question.asked, nullptr);
    // Written unrounded on a scale of 0 to 100, as the header's "%" says: two right of three is
    // 66.67, not 0.67.
    worksheet_write_number(sheet, row, 2, question.PercentRight(), nullptr);
    if (question.commonWrong) worksheet_write_string(sheet, row, 3, question.commonWrong->c_str(), nullptr);
    ++row;
  }
}

void Grades(lxw_worksheet* sheet, std::span<const RunRecord> records) {
  worksheet_write_string(sheet, 0, 0, "Оценка", nullptr);
  worksheet_write_string(sheet, 0, 1, "Законченных экзаменов", nullptr);
  const Summary summary = Summarise(records);
  for (int grade = 5; grade >= 2; --grade) {
    // Puts grade 5 in row 1 and grade 2 in row 4, under the header in row 0.
    const auto row = static_cast<lxw_row_t>(6 - grade);
    worksheet_write_number(sheet, row, 0, grade, nullptr);
    worksheet_write_number(sheet, row, 1, summary.grades[static_cast<std::size_t>(grade - 2)], nullptr);
  }
}

}  // namespace

std::optional<std::string> WorkbookBytes(std::span<const RunRecord> records, std::string& failure) {
  std::string folder = (std::filesystem::temp_directory_path() / "quiz-workbook-XXXXXX").string();
  // mkdtemp writes the name it chose over the X's in `folder`, so the string must be writable, and
  // the path below must be built after this call. The folder is made for this user alone.
  if (::mkdtemp(folder.data()) == nullptr) {
    // errno is read at once, before another call can change it.
    failure = files::RussianErrorText(errno);
    return std::nullopt;
  }
  const std::filesystem::path file = std::filesystem::path(folder) / "report.xlsx";
  std::optional<std::string> bytes;
  if (lxw_workbook* workbook = workbook_new(file.c_str()); workbook == nullptr) {
    failure = "рабочую книгу не создать";
  } else {
    // Sheets appear in the workbook in the order they are added.
    Runs(workbook, workbook_add_worksheet(workbook, "Результаты"), records);
    Questions(workbook_add_worksheet(workbook, "Вопросы"), records);
    Grades(workbook_add_worksheet(workbook, "Оценки"), records);
    // Closing writes the file and frees the workbook with its sheets, so the file can be read only
    // after it, and `workbook` must not be used again.
    if (const lxw_error error = workbook_close(workbook); error != LXW_NO_ERROR) {
      failure = lxw_strerror(error);
    } else if (std::string made; const int error = files::ReadWholeRegularFile(file, made)) {
      failure = files::RussianErrorText(error);
    } else {
      // Set only after a complete read, so a failed one returns nothing, not part of a workbook.
      bytes = std::move(made);
    }
  }
  std::error_code ignored;
  // Success and the failures reported above both pass here, so the folder goes in either case. An
  // error in removing it is ignored: the bytes are already in memory, and `failure` keeps the
  // earlier reason.
  std::filesystem::remove_all(folder, ignored);
  return bytes;
}

}  // namespace quiz::journal
