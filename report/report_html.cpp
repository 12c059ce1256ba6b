// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "files/printable_text.h"
#include "report/report_chunks.h"
#include "report/report_columns.h"
#include "report/report_files.h"

namespace quiz::report {
namespace {

// Text as HTML holds it: shown printable as on a terminal (no control
// character, no turn of the line's direction), and the five characters
// HTML reads escaped.
std::string Html(std::string_view raw) {
  std::string out;
  files::AppendMarkupEscaped(out, files::PrintableText(raw));
  return out;
}

std::string Number(double value, int places) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", places, value);
  std::string out(text);
  std::ranges::replace(out, '.', ',');
  return out;
}

constexpr std::string_view kStyle = R"(
body { font-family: "Liberation Sans", Arial, sans-serif; margin: 1.5em; color: #111; }
h1 { font-size: 1.5em; } h2 { font-size: 1.2em; margin-top: 1.5em; }
table { border-collapse: collapse; font-size: 0.9em; }
th, td { border: 1px solid #888; padding: 0.2em 0.4em; text-align: left; }
td.n { text-align: right; } td.w { white-space: nowrap; }
svg text { font-family: "Liberation Sans", Arial, sans-serif; font-size: 13px; fill: #111; }
svg text.d { font-size: 11px; fill: #444; }
h3 { font-size: 1em; }
@media print { body { margin: 0; } table { width: 100%; font-size: 0.75em; } h2 { break-after: avoid; } tr, svg { break-inside: avoid; } }
@page { size: A4; margin: 15mm; }
)";

// A run's row of the page's table, appended piece by piece: a hundred
// thousand runs' cells made as texts of their own each took four.
// `shown` is room for a cell made printable, kept from row to row.
void AppendRunRow(std::string& html, std::string& shown, const RunRecord& record,
                  const std::vector<const Column<RunRecord>*>& columns) {
  html += "<tr>";
  for (const Column<RunRecord>* column : columns) {
    const std::string text = column->text(record);
    html += column->kind == CellKind::When   ? "<td class=\"w\">"
            : column->kind == CellKind::Text ? "<td>"
                                             : "<td class=\"n\">";
    if (text.empty()) {
      html += "—";
    } else {
      shown.clear();
      files::AppendPrintable(shown, text);
      files::AppendMarkupEscaped(html, shown);
    }
    html += "</td>";
  }
  html += "</tr>\n";
}

// The runs' table appended to `html`, with room made once for it and
// what follows: the rows are made a chunk a core and copied in once.
void AppendRunsTable(std::string& html, std::span<const RunRecord> records, std::string_view after) {
  const std::vector<const Column<RunRecord>*> columns = ColumnsFor(RunColumns(), kPage);
  // The headings in a head of their own, which a browser prints again on every page.
  html += "<table>\n<caption>Попытки по времени</caption>\n<thead><tr>";
  for (const Column<RunRecord>* column : columns) html += "<th scope=\"col\">" + Html(column->heading) + "</th>";
  html += "</tr></thead>\n<tbody>\n";
  const std::vector<std::span<const RunRecord>> chunks = ChunksOf(records);
  std::vector<std::string> parts(chunks.size());
  OnEveryChunk(chunks.size(), [&](std::size_t k) {
    std::string shown;
    for (const RunRecord& record : chunks[k]) AppendRunRow(parts[k], shown, record, columns);
  });
  const std::string_view end = "</tbody>\n</table>\n";
  std::size_t size = html.size() + end.size() + after.size();
  for (const std::string& part : parts) size += part.size();
  html.reserve(size);
  for (std::string& part : parts) {
    html += part;
    part = {};
  }
  html += end;
  html += after;
}

// Horizontal bars, each labelled in text: a screen reader reads the labels,
// and the title names the chart.
struct Bar {
  std::string label;
  double value;
  std::string note;         // after the value
  std::string description;  // under the bar, smaller: a question's first words
};

std::string BarChart(const std::string& id, const std::string& title, const std::vector<Bar>& bars, double most,
                     const std::string& unit) {
  constexpr int kBarHeight = 20, kLabelWidth = 110, kBarWidth = 330, kGap = 6, kDescription = 15;
  int height = 10;
  for (const Bar& bar : bars) height += kBarHeight + kGap + (bar.description.empty() ? 0 : kDescription);
  std::string svg = "<svg role=\"img\" aria-labelledby=\"" + id + "\" width=\"" +
                    std::to_string(kLabelWidth + kBarWidth + 240) + "\" height=\"" + std::to_string(height) +
                    "\" xmlns=\"http://www.w3.org/2000/svg\">\n<title id=\"" + id + "\">" + Html(title) + "</title>\n";
  int y = 5;
  for (const auto& [label, value, note, description] : bars) {
    const int width = std::max(most > 0 ? static_cast<int>(kBarWidth * value / most + 0.5) : 0, 1);
    svg += "<text x=\"0\" y=\"" + std::to_string(y + 15) + "\">" + Html(label) + "</text>";
    svg += "<rect x=\"" + std::to_string(kLabelWidth) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(kBarHeight) + "\" fill=\"#1f4e9c\"/>";
    svg += "<text x=\"" + std::to_string(kLabelWidth + width + 6) + "\" y=\"" + std::to_string(y + 15) + "\">" +
           Html((unit == "%" ? Number(value, 0) + " %" : Number(value, 0)) + note) + "</text>\n";
    y += kBarHeight;
    if (!description.empty()) {
      svg += "<text class=\"d\" x=\"" + std::to_string(kLabelWidth) + "\" y=\"" + std::to_string(y + 12) + "\">" +
             Html(description) + "</text>\n";
      y += kDescription;
    }
    y += kGap;
  }
  return svg + "</svg>\n";
}

// A chart of one part of a test's questions, the hardest first.
std::string QuestionsChart(const std::string& id, const std::string& title, std::vector<QuestionStats> questions) {
  std::ranges::stable_sort(questions, {}, &QuestionStats::PercentRight);
  std::vector<Bar> bars;
  for (const QuestionStats& question : questions) {
    bars.push_back({"Вопрос " + std::to_string(question.number), question.PercentRight(),
                    question.commonWrong ? ", чаще всего неверно «" + *question.commonWrong + "»" : std::string(),
                    question.text});
  }
  return BarChart(id, title, bars, 100, "%");
}

std::string QuestionsOfTests(std::span<const TestQuestions> tests) {
  if (tests.empty()) return "<h2>Вопросы</h2>\n<p>Ответов нет.</p>\n";
  std::string html;
  int chart = 0;
  for (const TestQuestions& test : tests) {
    html += "<h2>Вопросы теста " + Html(test.title) + "</h2>\n";
    if (!test.exam.empty()) {
      html += "<h3>Экзамен: доля верных ответов, самые трудные первыми</h3>\n";
      html += QuestionsChart("questions-" + std::to_string(++chart), "Доля верных ответов на экзамене", test.exam);
    }
    if (!test.training.empty()) {
      html += "<h3>Тренировка: доля верных с первой попытки, самые трудные первыми</h3>\n";
      html += QuestionsChart("questions-" + std::to_string(++chart), "Доля верных с первой попытки на тренировке",
                             test.training);
    }
  }
  return html;
}

}  // namespace

std::string HtmlReport(std::span<const RunRecord> records, std::span<const TestQuestions> tests,
                       const std::string& scope) {
  const Summary summary = Summarise(records);
  const std::string heading = "Результаты тестов" + (scope.empty() ? std::string() : ": " + scope);
  std::string html = "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + Html(heading) +
                     "</title>\n<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n<h1>" + Html(heading) +
                     "</h1>\n";
  html += "<p>Попыток: " + std::to_string(summary.runs) + " (не закончено: " + std::to_string(summary.unfinished) +
          "). Учеников: " + std::to_string(summary.students) + ". Средний балл законченных экзаменов: " +
          (summary.meanScore ? Number(*summary.meanScore, 1) + " %" : std::string("нет законченных экзаменов")) +
          ".</p>\n";
  html += "<h2>Оценки законченных экзаменов</h2>\n";
  std::vector<Bar> grades;
  int mostGrades = 0;
  for (int grade = 5; grade >= 2; --grade) {
    const int count = summary.grades[static_cast<std::size_t>(grade - 2)];
    grades.push_back({"Оценка " + std::to_string(grade), static_cast<double>(count), "", ""});
    mostGrades = std::max(mostGrades, count);
  }
  html += BarChart("grades", "Число оценок", grades, mostGrades, "");
  html += QuestionsOfTests(tests);
  html += "<h2>Попытки</h2>\n";
  AppendRunsTable(html, records, "</body>\n</html>\n");
  return html;
}

}  // namespace quiz::report
