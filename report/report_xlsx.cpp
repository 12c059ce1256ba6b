// SPDX-License-Identifier: GPL-3.0-or-later
#include <stdlib.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "engine/utf8.h"
#include "files/file_errors.h"
#include "files/printable_text.h"
#include "files/regular_file.h"
#include "report/report_columns.h"
#include "report/report_files.h"

namespace quiz::report {
namespace {

constexpr std::uint8_t kPaperA4 = 9;

// The heading row's height, in points: two lines of the headings, which wrap.
constexpr double kHeadingHeight = 30;

// The formats of the kinds of cell, made once a workbook. Numbers stand to
// the right of their cells and texts to the left with an indent, so that a
// number never runs into the text after it as printed; dates and times
// stand in the middle of theirs.
struct Formats {
  explicit Formats(lxw_workbook* workbook)
      : heading(workbook_add_format(workbook)),
        when(workbook_add_format(workbook)),
        whole(workbook_add_format(workbook)),
        score(workbook_add_format(workbook)),
        duration(workbook_add_format(workbook)),
        text(workbook_add_format(workbook)) {
    format_set_bold(heading);
    format_set_text_wrap(heading);
    format_set_align(heading, LXW_ALIGN_CENTER);
    format_set_align(heading, LXW_ALIGN_VERTICAL_BOTTOM);
    format_set_num_format(when, "dd.mm.yyyy hh:mm");
    format_set_align(when, LXW_ALIGN_CENTER);
    format_set_num_format(whole, "0");
    format_set_align(whole, LXW_ALIGN_RIGHT);
    format_set_num_format(score, "0.0");
    format_set_align(score, LXW_ALIGN_RIGHT);
    format_set_num_format(duration, "[m]:ss");
    format_set_align(duration, LXW_ALIGN_CENTER);
    format_set_num_format(text, "@");
    format_set_align(text, LXW_ALIGN_LEFT);
    format_set_indent(text, 1);
  }
  lxw_format *heading, *when, *whole, *score, *duration, *text;
};

// A text as a cell holds it: at most `most` characters as a spreadsheet
// counts them (UTF-16 units), cut with "…" and a warning past that.
class CellTexts {
 public:
  CellTexts(std::size_t most, std::vector<std::string>& warnings) : most_(most), warnings_(warnings) {}

  std::string Fitted(const std::string& given, const char* sheet, lxw_row_t row) {
    const std::string text = WithoutZeroBytes(given, sheet, row);
    std::size_t units = 0, fitting = 0;  // fitting: the bytes of the longest beginning of most - 1 units
    for (std::size_t i = 0; i < text.size();) {
      const std::optional<char32_t> code = utf8::Decode(text, i);
      if (!code) ++i;
      units += code && *code > 0xFFFF ? 2 : 1;
      if (units < most_) fitting = i;
    }
    if (units <= most_) return text;
    Warn(sheet, row, "текст длиннее " + std::to_string(most_) + " знаков обрезан");
    return text.substr(0, fitting) + "…";
  }

 private:
  // A cell's XML holds no zero byte, and the library would end the text at
  // it: each is shown as the report's other forms show it, and named.
  std::string WithoutZeroBytes(const std::string& text, const char* sheet, lxw_row_t row) {
    if (text.find('\0') == std::string::npos) return text;
    std::string shown;
    for (const char c : text) {
      if (c == '\0') {
        shown += "\\x00";
      } else {
        shown += c;
      }
    }
    Warn(sheet, row, "нулевой байт в тексте показан как \\x00");
    return shown;
  }

  void Warn(const char* sheet, lxw_row_t row, const std::string& what) {
    warnings_.push_back(std::string("лист «") + sheet + "», строка " + std::to_string(row + 1) + ": " + what);
  }

  std::size_t most_;
  std::vector<std::string>& warnings_;
};

// One page wide and as many long as it takes, in landscape on A4, with the
// heading's row again at the top of every page.
void PrintSettings(lxw_worksheet* sheet) {
  worksheet_set_landscape(sheet);
  worksheet_set_paper(sheet, kPaperA4);
  worksheet_fit_to_pages(sheet, 1, 0);
  worksheet_repeat_rows(sheet, 0, 0);
  worksheet_set_margins(sheet, 0.4, 0.4, 0.6, 0.6);
  worksheet_freeze_panes(sheet, 1, 0);
}

template <typename Row>
void Headings(lxw_worksheet* sheet, const std::vector<const Column<Row>*>& columns, const Formats& formats) {
  worksheet_set_row(sheet, 0, kHeadingHeight, nullptr);
  for (lxw_col_t c = 0; c < columns.size(); ++c) {
    const std::string heading(columns[c]->heading);
    worksheet_write_string(sheet, 0, c, heading.c_str(), formats.heading);
    worksheet_set_column(sheet, c, c, columns[c]->width, nullptr);
  }
  PrintSettings(sheet);
}

template <typename Row>
void WriteRow(lxw_worksheet* sheet, lxw_row_t at, const Row& row, const std::vector<const Column<Row>*>& columns,
              const Formats& formats, CellTexts& texts, const char* sheetName) {
  for (lxw_col_t c = 0; c < columns.size(); ++c) {
    const Column<Row>& column = *columns[c];
    if (column.kind == CellKind::Text) {
      const std::string text = texts.Fitted(column.text(row), sheetName, at);
      if (!text.empty()) worksheet_write_string(sheet, at, c, text.c_str(), formats.text);
      continue;
    }
    const std::optional<double> value = column.number(row);
    if (!value) continue;
    switch (column.kind) {
      case CellKind::When:
        worksheet_write_number(sheet, at, c, *value, formats.when);
        break;
      case CellKind::Score:
        worksheet_write_number(sheet, at, c, *value, formats.score);
        break;
      case CellKind::Duration:
        worksheet_write_number(sheet, at, c, *value / 86'400, formats.duration);
        break;
      default:
        worksheet_write_number(sheet, at, c, *value, formats.whole);
    }
  }
}

// Rows on a sheet of that name, and past its last row on "NAME (2)", "NAME (3)"...
template <typename Row>
void Sheets(lxw_workbook* workbook, const std::string& name, std::span<const Column<Row>> all,
            std::span<const Row> rows, const Formats& formats, CellTexts& texts, const WorkbookLimits& limits) {
  const std::vector<const Column<Row>*> columns = ColumnsFor(all, kWorkbook);
  const std::size_t perSheet = std::max<std::size_t>(limits.rowsPerSheet, 2) - 1;
  std::size_t done = 0;
  for (int number = 1; number == 1 || done < rows.size(); ++number) {
    const std::string sheetName = number == 1 ? name : name + " (" + std::to_string(number) + ")";
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.c_str());
    Headings(sheet, columns, formats);
    const std::size_t end = std::min(rows.size(), done + perSheet);
    for (lxw_row_t at = 1; done < end; ++done, ++at) {
      WriteRow(sheet, at, rows[done], columns, formats, texts, sheetName.c_str());
    }
  }
}

void Grades(lxw_workbook* workbook, std::span<const RunRecord> records, const Formats& formats) {
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Оценки");
  worksheet_set_row(sheet, 0, kHeadingHeight, nullptr);
  worksheet_write_string(sheet, 0, 0, "Оценка", formats.heading);
  worksheet_write_string(sheet, 0, 1, "Законченных экзаменов", formats.heading);
  worksheet_set_column(sheet, 1, 1, 22, nullptr);
  const Summary summary = Summarise(records);
  for (int grade = 5; grade >= 2; --grade) {
    const auto row = static_cast<lxw_row_t>(6 - grade);
    worksheet_write_number(sheet, row, 0, grade, formats.whole);
    worksheet_write_number(sheet, row, 1, summary.grades[static_cast<std::size_t>(grade - 2)], formats.whole);
  }
  PrintSettings(sheet);
}

}  // namespace

std::optional<Workbook> MakeWorkbook(std::span<const RunRecord> records, std::span<const TestQuestions> tests,
                                     std::string& failure, const WorkbookLimits& limits) {
  std::filesystem::path temporary;
  if (const int error = files::MakePrivateTemporaryFolder("quiz-workbook-", temporary); error != 0) {
    failure = files::RussianErrorText(error);
    return std::nullopt;
  }
  // libxlsxwriter takes its paths in UTF-8 on every system.
  const std::u8string folderText = temporary.u8string();
  std::string folder(folderText.begin(), folderText.end());
  const std::u8string fileText = (temporary / "report.xlsx").u8string();
  const std::string fileName(fileText.begin(), fileText.end());
  const std::filesystem::path file = temporary / "report.xlsx";
  std::optional<Workbook> made;
  // Rows go to the disk as they are written, so a large report is never held whole.
  lxw_workbook_options options{.constant_memory = LXW_TRUE, .tmpdir = folder.data(), .use_zip64 = LXW_TRUE};
  if (lxw_workbook* workbook = workbook_new_opt(fileName.c_str(), &options); workbook == nullptr) {
    failure = "рабочую книгу не создать";
  } else {
    Workbook book;
    const Formats formats(workbook);
    CellTexts texts(limits.cellCharacters, book.warnings);
    Sheets(workbook, "Результаты", RunColumns(), records, formats, texts, limits);
    const std::vector<QuestionRow> questions = QuestionRowsOf(tests);
    Sheets(workbook, "Вопросы", QuestionColumns(), std::span<const QuestionRow>(questions), formats, texts, limits);
    Grades(workbook, records, formats);
    if (const lxw_error error = workbook_close(workbook); error != LXW_NO_ERROR) {
      failure = lxw_strerror(error);
    } else if (const int error = files::ReadWholeRegularFile(file, book.bytes)) {
      failure = files::RussianErrorText(error);
    } else {
      made = std::move(book);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(temporary, ignored);
  return made;
}

}  // namespace quiz::report
