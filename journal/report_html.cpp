// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "journal/report_files.h"

namespace quiz::journal {
namespace {

// Text as HTML holds it: the five characters HTML reads escaped, and
// control characters dropped.
std::string Html(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // The cast keeps UTF-8 bytes above 0x7F, which a signed char would make negative and so
        // drop. Tabs and line breaks are dropped as well, which joins the words they part.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    }
  }
  return out;
}

std::string Number(double value, int places) {
  char text[32];
  // The buffer is ample for the counts and percentages passed here; a longer text would be cut by
  // snprintf, not overrun.
  std::snprintf(text, sizeof text, "%.*f", places, value);
  std::string out(text);
  std::ranges::replace(out, '.', ',');
  return out;
}

// Goes into the page's style element as it stands, without escaping. The class in td.n is the one
// RunsTable gives its numeric cells.
constexpr std::string_view kStyle = R"(
body { font-family: "Liberation Sans", Arial, sans-serif; margin: 1.5em; color: #111; }
h1 { font-size: 1.5em; } h2 { font-size: 1.2em; margin-top: 1.5em; }
table { border-collapse: collapse; font-size: 0.9em; }
th, td { border: 1px solid #888; padding: 0.2em 0.5em; text-align: left; }
td.n { text-align: right; }
svg text { font-family: "Liberation Sans", Arial, sans-serif; font-size: 13px; fill: #111; }
@media print { body { margin: 0; } h2 { break-after: avoid; } tr, svg { break-inside: avoid; } }
@page { size: A4; margin: 15mm; }
)";

std::string RunsTable(std::span<const RunRecord> records) {
  std::string html =
      "<table>\n<caption>Прогоны тестов</caption>\n<tr><th scope=\"col\">Дата</th><th scope=\"col\">Ученик</th>"
      "<th scope=\"col\">Компьютер</th><th scope=\"col\">Тест</th><th scope=\"col\">Задано</th>"
      "<th scope=\"col\">Верно</th><th scope=\"col\">Оценка</th><th scope=\"col\">Время</th>"
      "<th scope=\"col\">Закончен</th></tr>\n";
  for (const RunRecord& record : records) {
    // Every text taken from the record goes through Html, or a name holding "<" would be read as
    // markup. The numbers and the duration are built from digits here and need no escaping. The
    // cells must follow the header's order.
    html += "<tr><td>" + Html(DateTimeOf(record)) + "</td><td>" + Html(WhoOf(record)) + "</td><td>" +
            Html(record.host) + "</td><td>" + Html(std::filesystem::path(record.test).filename().string()) +
            "</td><td class=\"n\">" + std::to_string(record.asked) + "</td><td class=\"n\">" +
            std::to_string(record.rightCount) + "</td><td class=\"n\">" +
            (record.grade ? std::to_string(*record.grade) : "—") + "</td><td class=\"n\">" +
            DurationOf(record.seconds) + "</td><td>" + (record.finished ? "да" : "нет") + "</td></tr>\n";
  }
  return html + "</table>\n";
}

// Horizontal bars, each labelled in text: a screen reader reads the labels,
// and the title names the chart.
struct Bar {
  // Plain text, as is the note: BarChart escapes both, so a caller that escaped them first would
  // show "&amp;" to the reader.
  std::string label;
  double value;
  std::string note;  // after the value
};

// `most` is the value drawn at full width, and no bar's value may exceed it or the bar outgrows
// its space. `id` is written unescaped and ties the title to the chart, so it must be plain and
// differ between charts on one page.
std::string BarChart(const std::string& id, const std::string& title, const std::vector<Bar>& bars, double most,
                     const std::string& unit) {
  constexpr int kBarHeight = 22, kLabelWidth = 150, kBarWidth = 360;
  // Each bar takes 22 pixels and a gap of 6, with 10 over for the margins: four bars make 4 * 28 +
  // 10 = 122.
  const int height = static_cast<int>(bars.size()) * (kBarHeight + 6) + 10;
  std::string svg = "<svg role=\"img\" aria-labelledby=\"" + id + "\" width=\"" +
                    std::to_string(kLabelWidth + kBarWidth + 230) + "\" height=\"" + std::to_string(height) +
                    "\" xmlns=\"http://www.w3.org/2000/svg\">\n<title id=\"" + id + "\">" + Html(title) + "</title>\n";
  int y = 5;
  for (const auto& [label, value, note] : bars) {
    // Scaled and rounded to a pixel: 50 of 100 gives 180. When every count is zero `most` is zero
    // too, and the test avoids the division.
    const int width = most > 0 ? static_cast<int>(kBarWidth * value / most + 0.5) : 0;
    svg += "<text x=\"0\" y=\"" + std::to_string(y + 16) + "\">" + Html(label) + "</text>";
    // A zero value still draws a bar one pixel wide, so its row is not blank.
    svg += "<rect x=\"" + std::to_string(kLabelWidth) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(std::max(width, 1)) + "\" height=\"" + std::to_string(kBarHeight) + "\" fill=\"#1f4e9c\"/>";
    // Takes the same minimum of one pixel as the bar, so the text starts 6 pixels after its drawn
    // end. The value is shown whole, so 66.7 reads "67 %" while the bar keeps the finer length.
    svg += "<text x=\"" + std::to_string(kLabelWidth + std::max(width, 1) + 6) + "\" y=\"" + std::to_string(y + 16) +
           "\">" + Html((unit == "%" ? Number(value, 0) + " %" : Number(value, 0)) + note) + "</text>\n";
    y += kBarHeight + 6;
  }
  return svg + "</svg>\n";
}

}  // namespace

std::string HtmlReport(std::span<const RunRecord> records) {
  const Summary summary = Summarise(records);
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>Результаты "
      "тестов</title>\n<style>" +
      std::string(kStyle) + "</style>\n</head>\n<body>\n<h1>Результаты тестов</h1>\n";
  html += "<p>Прогонов: " + std::to_string(summary.runs) + " (не закончено: " + std::to_string(summary.unfinished) +
          "). Учеников: " + std::to_string(summary.students) + ". Средний балл законченных экзаменов: " +
          (summary.meanScore ? Number(*summary.meanScore, 1) + " %" : std::string("нет законченных экзаменов")) +
          ".</p>\n";
  html += "<h2>Оценки законченных экзаменов</h2>\n";
  std::vector<Bar> grades;
  int mostGrades = 0;
  for (int grade = 5; grade >= 2; --grade) {
    // The counters run from grade 2 upward, so grade 5 is element 3; the loop goes down to list
    // the best grade first.
    const int count = summary.grades[static_cast<std::size_t>(grade - 2)];
    grades.push_back({"Оценка " + std::to_string(grade), static_cast<double>(count), ""});
    mostGrades = std::max(mostGrades, count);
  }
  // Bars are measured against the largest count: with counts 3 and 6 they are 180 and 360 pixels
  // wide.
  html += BarChart("grades", "Число оценок", grades, mostGrades, "");
  html += "<h2>Вопросы: доля верных ответов, самые трудные первыми</h2>\n";
  std::vector<QuestionStats> questions = StatsOfQuestions(records);
  // The lowest percentage comes first. The sort is stable and its input is ordered by number, so
  // questions with equal percentages stay in number order.
  std::ranges::stable_sort(questions, {}, &QuestionStats::PercentRight);
  std::vector<Bar> bars;
  for (const QuestionStats& question : questions) {
    bars.push_back({"Вопрос " + std::to_string(question.number), question.PercentRight(),
                    question.commonWrong ? ", чаще всего неверно «" + *question.commonWrong + "»" : std::string()});
  }
  // The scale is fixed at 100, not the best result, so a full bar means that every answer was
  // right. Without exam answers a sentence replaces the empty chart.
  html += bars.empty() ? std::string("<p>Ответов на экзаменах нет.</p>\n")
                       : BarChart("questions", "Доля верных ответов", bars, 100, "%");
  html += "<h2>Прогоны</h2>\n" + RunsTable(records) + "</body>\n</html>\n";
  return html;
}

}  // namespace quiz::journal
