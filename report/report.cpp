// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "files/printable_text.h"
#include "journal/run_record.h"
#include "report/report_chunks.h"
#include "report/report_columns.h"
#include "report/run_order.h"

namespace quiz::report {
namespace {

using journal::InstantOf;

// The widest a cell of the terminal's table is shown; the files keep it whole.
constexpr std::size_t kTableCellWidth = 40;

// Characters, not bytes, so that Cyrillic columns line up.
std::size_t Width(std::string_view utf8) {
  return static_cast<std::size_t>(std::ranges::count_if(utf8, [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string Decimal(double value, int places) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", places, value);
  std::string out(text);
  std::ranges::replace(out, '.', ',');
  return out;
}

// A cell a spreadsheet would run as a formula gets a ' before it, as
// advice on CSV injection has it; the ' shows, the formula does not run.
std::string CsvField(std::string text) {
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
    text.insert(text.begin(), '\'');
  }
  if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

template <typename Row>
std::string Csv(std::span<const Column<Row>> all, std::span<const Row> rows) {
  const std::vector<const Column<Row>*> columns = ColumnsFor(all, kCsv);
  const auto line = [&columns](std::string& text, const auto& cellOf) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) text += ';';
      text += CsvField(cellOf(*columns[i]));
    }
    text += "\r\n";
  };
  std::string csv = "\xEF\xBB\xBF";
  line(csv, [](const Column<Row>& column) { return std::string(column.heading); });
  // The lines of a chunk of rows a thread, joined in order.
  const std::vector<std::span<const Row>> chunks = ChunksOf(rows);
  std::vector<std::string> parts(chunks.size());
  OnEveryChunk(chunks.size(), [&](std::size_t k) {
    for (const Row& row : chunks[k]) line(parts[k], [&row](const Column<Row>& column) { return column.text(row); });
  });
  parts.insert(parts.begin(), std::move(csv));
  return Joined(parts);
}

std::string SummaryText(const Summary& summary) {
  std::string out =
      "Попыток: " + std::to_string(summary.runs) + " (не закончено: " + std::to_string(summary.unfinished) + ")\n";
  out += "Учеников: " + std::to_string(summary.students) + "\n";
  out += "Средний балл законченных экзаменов: " +
         (summary.meanScore ? Decimal(*summary.meanScore, 1) + " %" : std::string("нет законченных экзаменов")) + "\n";
  out += "Оценки законченных экзаменов: «5» — " + std::to_string(summary.grades[3]) + ", «4» — " +
         std::to_string(summary.grades[2]) + ", «3» — " + std::to_string(summary.grades[1]) + ", «2» — " +
         std::to_string(summary.grades[0]) + "\n";
  return out;
}

// The cell as the table shows it: printable and cut, a dash for none.
void AppendTableCell(std::string& into, const std::string& text) {
  text.empty() ? void(into += "—") : files::AppendPrintable(into, text, kTableCellWidth);
}

std::string_view NameOf(const RunRecord& record) {
  return record.student && !record.student->empty() ? std::string_view(*record.student) : record.user;
}

std::vector<std::size_t> CellWidths(std::span<const RunRecord> records,
                                    const std::vector<const Column<RunRecord>*>& columns) {
  // Measured as AppendTableCell would show them, without making them.
  std::vector<std::size_t> widths(columns.size());
  for (const RunRecord& record : records) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string text = columns[i]->text(record);
      widths[i] = std::max(widths[i], text.empty() ? Width("—") : files::PrintableWidth(text, kTableCellWidth));
    }
  }
  return widths;
}

// A row's cells, each padded to its column's width but the last.
template <typename Cells>
void AppendRow(std::string& out, const Cells& cells, const std::vector<std::size_t>& widths) {
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const std::string_view cell = cells[i];
    if (i > 0) out += "  ";
    out += cell;
    if (i + 1 < widths.size()) out.append(widths[i] - std::min(widths[i], Width(cell)), ' ');
  }
  out += '\n';
}

std::string TableRows(std::span<const RunRecord> records, const std::vector<const Column<RunRecord>*>& columns,
                      const std::vector<std::size_t>& widths) {
  std::string out, cells;
  std::vector<std::size_t> ends(columns.size());
  std::vector<std::string_view> row(columns.size());
  for (const RunRecord& record : records) {
    cells.clear();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      AppendTableCell(cells, columns[i]->text(record));
      ends[i] = cells.size();
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
      row[i] = std::string_view(cells).substr(i == 0 ? 0 : ends[i - 1], ends[i] - (i == 0 ? 0 : ends[i - 1]));
    }
    AppendRow(out, row, widths);
  }
  return out;
}

}  // namespace

std::optional<std::string> DateOfFilter(const std::string& text) {
  int year = 0, month = 0, day = 0;
  const auto digits = [&text](std::size_t at, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      value = value * 10 + (text[i] - '0');
    }
    return true;
  };
  if (text.size() != 10) return std::nullopt;
  const bool iso = text[4] == '-' && text[7] == '-' && digits(0, 4, year) && digits(5, 2, month) && digits(8, 2, day);
  const bool russian =
      !iso && text[2] == '.' && text[5] == '.' && digits(0, 2, day) && digits(3, 2, month) && digits(6, 4, year);
  if ((!iso && !russian) || !journal::IsRealDay(year, month, day)) return std::nullopt;
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
  return date;
}

std::string RussianDate(std::string_view isoDate) {
  if (isoDate.size() < 10) return std::string(isoDate);
  return std::string(isoDate.substr(8, 2)) + "." + std::string(isoDate.substr(5, 2)) + "." +
         std::string(isoDate.substr(0, 4));
}

bool ReportKeeps(const ReportFilter& filter, const RunRecord& record) {
  const std::string_view date = std::string_view(record.time).substr(0, 10);
  return !((filter.testId && record.testId != *filter.testId) || (filter.since && date < *filter.since) ||
           (filter.until && date > *filter.until));
}

std::vector<RunRecord> RunsOfReport(std::vector<RunRecord> records, const ReportFilter& filter) {
  std::erase_if(records, [&filter](const RunRecord& record) { return !ReportKeeps(filter, record); });
  // Read records have real times; the moment is taken once a record, and
  // the records are put in order where they stand, never copied.
  std::vector<std::pair<double, std::size_t>> order(records.size());
  OnEveryChunk((records.size() + kRowsAChunk - 1) / kRowsAChunk, [&](std::size_t k) {
    for (std::size_t i = k * kRowsAChunk; i < std::min(records.size(), (k + 1) * kRowsAChunk); ++i) {
      order[i] = {InstantOf(records[i].time).value_or(0), i};
    }
  });
  // A computer's journal is written in the order its runs end: nothing to move.
  if (std::ranges::is_sorted(order, {}, &std::pair<double, std::size_t>::first)) return records;
  std::ranges::stable_sort(order, {}, &std::pair<double, std::size_t>::first);
  std::vector<std::size_t> from(order.size());
  std::ranges::transform(order, from.begin(), &std::pair<double, std::size_t>::second);
  MoveIntoOrder(records, from);
  return records;
}

std::string ScopeOf(const ReportFilter& filter, const std::optional<std::string>& testTitle) {
  std::vector<std::string> parts;
  if (testTitle) parts.push_back("тест " + *testTitle);
  if (filter.since && filter.until) {
    parts.push_back("с " + RussianDate(*filter.since) + " по " + RussianDate(*filter.until));
  } else if (filter.since) {
    parts.push_back("с " + RussianDate(*filter.since));
  } else if (filter.until) {
    parts.push_back("по " + RussianDate(*filter.until));
  }
  std::string scope;
  for (const std::string& part : parts) scope += (scope.empty() ? "" : ", ") + part;
  return scope;
}

// What a chunk of runs adds to the summary: its counts, its exams' scores
// in order (so that their sum is the one a single pass makes, to the last
// bit), and the names its runs are under, as views of the records' own.
struct SummaryPart {
  Summary counts;
  std::vector<double> scores;
  std::unordered_set<std::string_view> names;
};

SummaryPart SummaryPartOf(std::span<const RunRecord> records) {
  SummaryPart part;
  for (const RunRecord& record : records) {
    ++part.counts.runs;
    part.counts.unfinished += !record.finished;
    part.names.insert(NameOf(record));
    if (!record.finished || record.program != "exam") continue;
    if (record.score) part.scores.push_back(*record.score);
    if (record.grade) ++part.counts.grades[static_cast<std::size_t>(*record.grade - 2)];
  }
  return part;
}

Summary Summarise(std::span<const RunRecord> records) {
  // A chunk a core: each run's memory is read once, side by side.
  const std::vector<std::span<const RunRecord>> chunks = ChunksOf(records);
  std::vector<SummaryPart> parts(chunks.size());
  OnEveryChunk(chunks.size(), [&](std::size_t k) { parts[k] = SummaryPartOf(chunks[k]); });
  Summary summary;
  std::unordered_set<std::string_view> students;
  double scores = 0;
  std::size_t exams = 0;
  for (const SummaryPart& part : parts) {
    summary.runs += part.counts.runs;
    summary.unfinished += part.counts.unfinished;
    for (std::size_t i = 0; i < summary.grades.size(); ++i) summary.grades[i] += part.counts.grades[i];
    for (const double score : part.scores) scores += score;
    exams += part.scores.size();
    students.insert(part.names.begin(), part.names.end());
  }
  summary.students = static_cast<int>(students.size());
  if (exams > 0) summary.meanScore = scores / static_cast<double>(exams);
  return summary;
}

void KeepUntilExit(std::vector<RunRecord> runs) {
  // Never destroyed, so never freed at exit; reachable, so no leak to a
  // leak checker. A later call (a test's second command) lets the earlier go.
  static std::mutex held;
  static auto* const kept = new std::vector<RunRecord>;
  const std::scoped_lock lock(held);
  *kept = std::move(runs);
}

std::string WhoOf(const RunRecord& record) { return std::string(NameOf(record)); }

std::string DateTimeOf(const RunRecord& record) {
  std::string when = record.time.substr(0, 16);
  if (when.size() > 10) when[10] = ' ';
  return when;
}

std::string DurationOf(double seconds) {
  const long whole = std::lround(std::clamp(seconds, 0.0, 1e9));
  const long rest = whole % 60;
  return std::to_string(whole / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

std::string ProgramOf(const RunRecord& record) { return record.program == "exam" ? "экзамен" : "тренировка"; }

std::string TestTitleOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void WriteTextReport(std::span<const RunRecord> records, const std::function<void(const std::string&)>& write) {
  const std::vector<const Column<RunRecord>*> columns = ColumnsFor(RunColumns(), kTable);
  const std::vector<std::span<const RunRecord>> chunks = ChunksOf(records);
  // Each chunk's widest cells, then the rows laid out: side by side on
  // every core, the cells made twice rather than held.
  std::vector<std::vector<std::size_t>> chunkWidths(chunks.size());
  OnEveryChunk(chunks.size(), [&](std::size_t k) { chunkWidths[k] = CellWidths(chunks[k], columns); });
  std::vector<std::size_t> widths(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) widths[i] = Width(columns[i]->heading);
  for (const std::vector<std::size_t>& chunk : chunkWidths) {
    for (std::size_t i = 0; i < columns.size(); ++i) widths[i] = std::max(widths[i], chunk[i]);
  }
  std::vector<std::string_view> headings;
  for (const Column<RunRecord>* column : columns) headings.push_back(column->heading);
  std::string heading;
  AppendRow(heading, headings, widths);
  write(heading);
  // A chunk a core at a time, each written once the batch is laid out.
  const std::size_t batch = std::max(1U, std::thread::hardware_concurrency());
  for (std::size_t first = 0; first < chunks.size(); first += batch) {
    std::vector<std::string> rows(std::min(batch, chunks.size() - first));
    OnEveryChunk(rows.size(), [&](std::size_t k) { rows[k] = TableRows(chunks[first + k], columns, widths); });
    for (const std::string& part : rows) write(part);
  }
  write("\n" + SummaryText(Summarise(records)));
}

std::string TextReport(std::span<const RunRecord> records) {
  std::string text;
  WriteTextReport(records, [&text](const std::string& part) { text += part; });
  return text;
}

std::string RunsCsv(std::span<const RunRecord> records) { return Csv(RunColumns(), records); }

std::string QuestionsCsv(std::span<const TestQuestions> tests) {
  const std::vector<QuestionRow> rows = QuestionRowsOf(tests);
  return Csv(QuestionColumns(), std::span<const QuestionRow>(rows));
}

}  // namespace quiz::report
