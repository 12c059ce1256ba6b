// SPDX-License-Identifier: GPL-3.0-or-later
#include <stdlib.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/utf8.h"
#include "files/file_errors.h"
#include "files/printable_text.h"
#include "files/regular_file.h"
#include "report/report_chunks.h"
#include "report/report_columns.h"
#include "report/report_files.h"
#include "report/workbook_cells.h"
#include "report/workbook_package.h"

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

// The numbers the library gives the formats of the rows' cells, asked in
// the order its own cells would first use them: the heading's, then a run's
// row's from the left.
struct Styles {
  explicit Styles(const Formats& formats)
      : heading(lxw_format_get_xf_index(formats.heading)),
        when(lxw_format_get_xf_index(formats.when)),
        text(lxw_format_get_xf_index(formats.text)),
        whole(lxw_format_get_xf_index(formats.whole)),
        score(lxw_format_get_xf_index(formats.score)),
        duration(lxw_format_get_xf_index(formats.duration)) {}
  int heading, when, text, whole, score, duration;
};

// A sheet whose heading the library writes and whose rows this report
// writes itself into the library's part of that sheet.
struct RowsSheet {
  std::string name, part;
  std::size_t begin, end;  // the rows it holds
};

// Rows on a sheet of that name, and past its last row on "NAME (2)", "NAME (3)"...
template <typename Row>
std::vector<RowsSheet> Sheets(lxw_workbook* workbook, const std::string& name, std::span<const Column<Row>> all,
                              std::size_t rows, const Formats& formats, const WorkbookLimits& limits, int& added) {
  const std::vector<const Column<Row>*> columns = ColumnsFor(all, kWorkbook);
  const std::size_t perSheet = std::max<std::size_t>(limits.rowsPerSheet, 2) - 1;
  std::vector<RowsSheet> sheets;
  for (std::size_t done = 0; sheets.empty() || done < rows; done = sheets.back().end) {
    const int number = static_cast<int>(sheets.size()) + 1;
    const std::string sheetName = number == 1 ? name : name + " (" + std::to_string(number) + ")";
    Headings(workbook_add_worksheet(workbook, sheetName.c_str()), columns, formats);
    // The library names its sheets' parts by their order in the workbook.
    const std::string part = "xl/worksheets/sheet" + std::to_string(++added) + ".xml";
    sheets.push_back({sheetName, part, done, std::min(rows, done + perSheet)});
  }
  return sheets;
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

// Rows a thread writes and deflates at once: enough that a piece's start
// is nothing beside it, few enough that a class's runs keep every core busy.
constexpr std::size_t kRowsAPiece = 2'048;

// The XML a thread holds before it deflates it, whatever the rows' texts.
constexpr std::size_t kXmlAtOnce = std::size_t{1} << 20;

// A row's cells as the library would have written them, each column's
// letters worked out once.
template <typename Row>
class RowWriter {
 public:
  RowWriter(std::span<const Column<Row>> all, const Styles& styles)
      : columns_(ColumnsFor(all, kWorkbook)), styles_(styles) {
    for (std::uint32_t c = 0; c < columns_.size(); ++c) letters_.push_back(ColumnLetters(c));
  }

  const std::string& LastLetters() const { return letters_.back(); }

  // False, and nothing added, for a row with no cell to write, as the library leaves it out.
  bool Append(std::string& xml, lxw_row_t at, const Row& row, CellTexts& texts, const char* sheet) const {
    const std::string number = std::to_string(at + 1);
    const std::size_t start = xml.size();
    xml += "<row r=\"" + number + "\">";
    bool any = false;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const Column<Row>& column = *columns_[c];
      const std::string reference = letters_[c] + number;
      if (column.kind == CellKind::Text) {
        const std::string text = texts.Fitted(column.text(row), sheet, at);
        if (text.empty()) continue;
        AppendTextCell(xml, reference, styles_.text, text);
      } else if (const std::optional<double> value = column.number(row)) {
        AppendNumber(xml, reference, column.kind, *value);
      } else {
        continue;
      }
      any = true;
    }
    if (any) {
      xml += "</row>";
    } else {
      xml.resize(start);
    }
    return any;
  }

 private:
  void AppendNumber(std::string& xml, const std::string& reference, CellKind kind, double value) const {
    switch (kind) {
      case CellKind::When:
        return AppendNumberCell(xml, reference, styles_.when, value);
      case CellKind::Score:
        return AppendNumberCell(xml, reference, styles_.score, value);
      case CellKind::Duration:
        return AppendNumberCell(xml, reference, styles_.duration, value / 86'400);
      default:
        return AppendNumberCell(xml, reference, styles_.whole, value);
    }
  }

  std::vector<const Column<Row>*> columns_;
  Styles styles_;
  std::vector<std::string> letters_;
};

// A piece of a sheet's rows, written and deflated on one thread.
struct Piece {
  DeflatedText deflated;
  std::vector<std::string> warnings;
  std::optional<lxw_row_t> last;  // the last row it wrote
  bool made = false;
};

template <typename Row>
Piece WritePiece(const RowWriter<Row>& writer, std::span<const Row> rows, lxw_row_t first, const char* sheet,
                 std::size_t most) {
  Piece piece;
  CellTexts texts(most, piece.warnings);
  PieceDeflater deflater;
  std::string xml;
  xml.reserve(kXmlAtOnce + kXmlAtOnce / 4);
  bool deflated = true;
  for (std::size_t i = 0; i < rows.size() && deflated; ++i) {
    const auto at = static_cast<lxw_row_t>(first + i);
    if (writer.Append(xml, at, rows[i], texts, sheet)) piece.last = at;
    if (xml.size() < kXmlAtOnce) continue;
    deflated = deflater.Add(xml);
    xml.clear();
  }
  piece.made = deflated && deflater.Add(xml) && deflater.End(false);
  piece.deflated = deflater.Take();
  return piece;
}

// The library's part of a sheet of its heading alone cut where the rows go
// on, its extent made the rows': the text before the rows, and after them.
[[nodiscard]] bool CutForRows(std::string& before, std::string& after, const std::string& extent) {
  const std::size_t rowsEnd = before.rfind("</sheetData>");
  const std::size_t dimension = before.find("<dimension ref=\"");
  if (rowsEnd == std::string::npos || dimension == std::string::npos) return false;
  after = before.substr(rowsEnd);
  before.resize(rowsEnd);
  const std::size_t from = dimension + std::strlen("<dimension ref=\"");
  const std::size_t to = before.find('"', from);
  if (to == std::string::npos) return false;
  if (!extent.empty()) before.replace(from, to - from, extent);
  return true;
}

// One sheet's part: the library's heading and settings around rows written
// and deflated a piece a core.
template <typename Row>
[[nodiscard]] bool WriteSheet(const RowsSheet& sheet, std::span<const Row> rows, const RowWriter<Row>& writer,
                              std::string library, DeflatedText& part, std::vector<std::string>& warnings,
                              std::size_t most) {
  const std::span<const Row> held = rows.subspan(sheet.begin, sheet.end - sheet.begin);
  std::vector<Piece> pieces((held.size() + kRowsAPiece - 1) / kRowsAPiece);
  OnEveryChunk(pieces.size(), [&](std::size_t k) {
    const std::span<const Row> some =
        held.subspan(k * kRowsAPiece, std::min(kRowsAPiece, held.size() - k * kRowsAPiece));
    pieces[k] = WritePiece(writer, some, static_cast<lxw_row_t>(1 + k * kRowsAPiece), sheet.name.c_str(), most);
  });
  std::optional<lxw_row_t> last;
  for (const Piece& piece : pieces) {
    if (!piece.made) return false;
    if (piece.last) last = piece.last;
  }
  const std::string extent = last ? "A1:" + writer.LastLetters() + std::to_string(*last + 1) : std::string();
  std::string after;
  if (!CutForRows(library, after, extent)) return false;
  std::vector<DeflatedText> texts;
  PieceDeflater head, tail;
  if (!head.Add(library) || !head.End(false) || !tail.Add(after) || !tail.End(true)) return false;
  texts.push_back(head.Take());
  for (Piece& piece : pieces) {
    texts.push_back(std::move(piece.deflated));
    for (std::string& warning : piece.warnings) warnings.push_back(std::move(warning));
  }
  texts.push_back(tail.Take());
  part = JoinedPieces(texts);
  return true;
}

// libxlsxwriter and libzip take their paths in UTF-8 on every system.
std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// The library's workbook, every sheet with its heading, settings and
// formats but the runs' and the questions' rows, which go in after.
struct LibraryBook {
  std::string bytes;
  std::vector<RowsSheet> runs, questions;
  std::optional<Styles> styles;
};

[[nodiscard]] bool MakeLibraryBook(const std::filesystem::path& folder, std::span<const RunRecord> records,
                                   std::size_t questions, const WorkbookLimits& limits, LibraryBook& book,
                                   std::string& failure) {
  std::string folderName = Utf8Of(folder);
  const std::string fileName = Utf8Of(folder / "report.xlsx");
  lxw_workbook_options options{.constant_memory = LXW_TRUE, .tmpdir = folderName.data(), .use_zip64 = LXW_TRUE};
  lxw_workbook* workbook = workbook_new_opt(fileName.c_str(), &options);
  if (workbook == nullptr) {
    failure = "рабочую книгу не создать";
    return false;
  }
  const Formats formats(workbook);
  book.styles.emplace(formats);
  int added = 0;
  book.runs = Sheets(workbook, "Результаты", RunColumns(), records.size(), formats, limits, added);
  book.questions = Sheets(workbook, "Вопросы", QuestionColumns(), questions, formats, limits, added);
  Grades(workbook, records, formats);
  if (const lxw_error error = workbook_close(workbook); error != LXW_NO_ERROR) {
    failure = lxw_strerror(error);
    return false;
  }
  if (const int error = files::ReadWholeRegularFile(folder / "report.xlsx", book.bytes)) {
    failure = files::RussianErrorText(error);
    return false;
  }
  return true;
}

template <typename Row>
[[nodiscard]] bool WriteSheets(const std::vector<RowsSheet>& sheets, std::span<const Column<Row>> all,
                               std::span<const Row> rows, const Styles& styles,
                               std::map<std::string, std::string>& library,
                               std::map<std::string, DeflatedText>& written, Workbook& book, std::size_t most,
                               std::string& failure) {
  const RowWriter<Row> writer(all, styles);
  for (const RowsSheet& sheet : sheets) {
    if (!WriteSheet(sheet, rows, writer, std::move(library[sheet.part]), written[sheet.part], book.warnings, most)) {
      failure = "рабочую книгу не собрать: лист «" + sheet.name + "» не записан (не хватило памяти?)";
      return false;
    }
  }
  return true;
}

// The library's workbook with the rows written into its sheets, as the file `made`.
[[nodiscard]] bool FillWorkbook(LibraryBook& library, std::span<const RunRecord> records,
                                std::span<const QuestionRow> questions, const WorkbookLimits& limits,
                                const std::filesystem::path& made, Workbook& book, std::string& failure) {
  std::vector<std::string> names;
  for (const std::vector<RowsSheet>* sheets : {&library.runs, &library.questions}) {
    for (const RowsSheet& sheet : *sheets) names.push_back(sheet.part);
  }
  std::map<std::string, std::string> parts;
  std::map<std::string, DeflatedText> written;
  const std::size_t most = limits.cellCharacters;
  return ReadParts(library.bytes, names, parts, failure) &&
         WriteSheets(library.runs, RunColumns(), records, *library.styles, parts, written, book, most, failure) &&
         WriteSheets(library.questions, QuestionColumns(), questions, *library.styles, parts, written, book, most,
                     failure) &&
         Repack(library.bytes, written, Utf8Of(made), failure);
}

}  // namespace

std::optional<Workbook> MakeWorkbook(std::span<const RunRecord> records, std::span<const TestQuestions> tests,
                                     std::string& failure, const WorkbookLimits& limits) {
  std::filesystem::path temporary;
  if (const int error = files::MakePrivateTemporaryFolder("quiz-workbook-", temporary); error != 0) {
    failure = files::RussianErrorText(error);
    return std::nullopt;
  }
  const std::vector<QuestionRow> questions = QuestionRowsOf(tests);
  LibraryBook library;
  Workbook book;
  const std::filesystem::path file = temporary / "workbook.xlsx";
  bool made = MakeLibraryBook(temporary, records, questions.size(), limits, library, failure) &&
              FillWorkbook(library, records, questions, limits, file, book, failure);
  if (const int error = made ? files::ReadWholeRegularFile(file, book.bytes) : 0; error != 0) {
    failure = files::RussianErrorText(error);
    made = false;
  }
  std::error_code ignored;
  std::filesystem::remove_all(temporary, ignored);
  if (!made) return std::nullopt;
  return book;
}

}  // namespace quiz::report
