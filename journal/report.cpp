// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

namespace quiz::journal {
namespace {

// A text from a file as a terminal may show it: C0 controls and DEL as \xNN.
std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Without the cast, a signed char would make the bytes of UTF-8 Cyrillic negative, so they
    // would pass the test below 0x20 and be escaped as controls.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

// Characters, not bytes, so that Cyrillic columns line up.
std::size_t Width(std::string_view utf8) {
  // A UTF-8 continuation byte has the form 10xxxxxx, so counting the other bytes counts one per
  // character: "да" takes four bytes and gives 2.
  return static_cast<std::size_t>(std::ranges::count_if(utf8, [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string Padded(const std::string& text, std::size_t width) {
  // The inner min keeps the unsigned subtraction from wrapping when the text is wider than the
  // column. Such a text comes back whole, and a width of 0 adds nothing.
  return text + std::string(width - std::min(width, Width(text)), ' ');
}

std::string Decimal(double value, int places, char point) {
  char text[64];
  // Rounds to the given places before the point is swapped: 66.67 with one place and ',' gives
  // "66,7".
  std::snprintf(text, sizeof text, "%.*f", places, value);
  std::string out(text);
  std::ranges::replace(out, '.', point);
  return out;
}

std::string GradeText(const RunRecord& record) { return record.grade ? std::to_string(*record.grade) : "-"; }

std::string CsvField(const std::string& text) {
  // Only a field holding the separator, a quote or a line break needs quoting; a comma does not,
  // so decimal commas and lists of questions stay bare.
  if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  // Quotes inside a quoted field are doubled, or the first one would end the field: a"b becomes
  // "a""b".
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ';';
    line += CsvField(fields[i]);
  }
  return line + "\r\n";
}

}  // namespace

bool IsDate(const std::string& text) {
  int year = 0, month = 0, day = 0;
  char rest = 0;
  // The widths in the scan are maximums, so "2026-1-2" would scan too; the length test turns it
  // away. The closing %c makes a fourth conversion when anything follows the day, hence exactly 3.
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &rest) != 3) return false;
  // The month must be proved to be 1 to 12 here, since it indexes kDays below.
  if (text[4] != '-' || text[7] != '-' || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The table gives February 29 days and common years are cut to 28: 1900 allows 28 and 2000
  // allows 29.
  return day <= (month == 2 && !leap ? 28 : kDays[month - 1]);
}

std::vector<RunRecord> Filtered(std::vector<RunRecord> records, const ReportFilter& filter) {
  std::erase_if(records, [&filter](const RunRecord& record) {
    // Dates written year first with leading zeros sort as text in calendar order, so plain string
    // comparison is enough. Cutting off the time of day keeps a run at "2026-12-24T10:15" when
    // `until` is "2026-12-24".
    const std::string_view date = std::string_view(record.time).substr(0, 10);
    // True means the record is dropped. A part of the filter that is not set drops nothing.
    return (filter.testId && record.testId != *filter.testId) || (filter.since && date < *filter.since) ||
           (filter.until && date > *filter.until);
  });
  return records;
}

Summary Summarise(std::span<const RunRecord> records) {
  Summary summary;
  std::set<std::string> students;
  double scores = 0;
  int exams = 0;
  for (const RunRecord& record : records) {
    ++summary.runs;
    summary.unfinished += !record.finished;
    // The set counts a student once over many runs. Runs under a typed name and runs under a login
    // count as two students unless the texts are equal.
    students.insert(WhoOf(record));
    // Runs, unfinished runs and students above count every record, training included; the mean and
    // the grades below take finished exams only.
    if (!record.finished || record.program != "exam") continue;
    if (record.score) {
      scores += *record.score;
      ++exams;
    }
    // The range check guards the index into the four counters: grade 2 goes to element 0 and grade
    // 5 to element 3.
    if (record.grade && *record.grade >= 2 && *record.grade <= 5)
      ++summary.grades[static_cast<std::size_t>(*record.grade - 2)];
  }
  summary.students = static_cast<int>(students.size());
  // With no scored exam the mean stays empty instead of dividing by zero, and the reports print
  // words in its place.
  if (exams > 0) summary.meanScore = scores / exams;
  return summary;
}

std::vector<QuestionStats> StatsOfQuestions(std::span<const RunRecord> records) {
  // The ordered map is what returns the questions by ascending number.
  std::map<std::int32_t, QuestionStats> stats;
  std::map<std::int32_t, std::map<std::string, int>> wrong;
  for (const RunRecord& record : records) {
    if (record.program != "exam") continue;
    // The three lists are matched by position, and `questions` holds all that the run was to ask.
    // An exam left after 7 of 20 questions counts 7, so the shortest list sets the limit.
    // Unfinished exams are counted here, unlike in Summarise.
    const std::size_t answered = std::min({record.answers.size(), record.right.size(), record.questions.size()});
    for (std::size_t i = 0; i < answered; ++i) {
      QuestionStats& question = stats[record.questions[i]];
      question.number = record.questions[i];
      ++question.asked;
      if (record.right[i]) {
        ++question.right;
      } else {
        ++wrong[record.questions[i]][record.answers[i]];
      }
    }
  }
  std::vector<QuestionStats> out;
  for (auto& [number, question] : stats) {
    // For a question never answered wrong this makes an empty map, so the search below returns
    // end() and commonWrong stays unset.
    const auto& chosen = wrong[number];
    // max_element returns the first of equal counts and the map is ordered by letter, so a tie of
    // "а" and "в" gives "а".
    const auto most = std::ranges::max_element(chosen, {}, [](const auto& entry) { return entry.second; });
    if (most != chosen.end()) question.commonWrong = most->first;
    out.push_back(question);
  }
  return out;
}

std::string WhoOf(const RunRecord& record) {
  // A name that is present but empty falls back to the login, as a missing one does.
  return record.student && !record.student->empty() ? *record.student : record.user;
}

std::string DateTimeOf(const RunRecord& record) {
  std::string when = record.time.substr(0, 16);
  // Position 10 holds the "T" of the ISO time. The size check keeps a shorter text from being
  // written past its end.
  if (when.size() > 10) when[10] = ' ';
  return when;
}

std::string DurationOf(double seconds) {
  // Adding a half before the cut rounds to the nearest second, and a negative time becomes 0. 64.6
  // gives 65 and then "1:05"; hours are not split off, so 3725 gives "62:05".
  const long whole = std::max(0L, static_cast<long>(seconds + 0.5));
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

// One row of the runs table, as the terminal shows it.
std::array<std::string, 9> RowOf(const RunRecord& record) {
  // The order of these cells must follow the header in TextReport, which is matched to them by
  // position only. The test's path is cut to its file name.
  return {DateTimeOf(record),
          Printable(WhoOf(record)),
          Printable(record.host),
          Printable(std::filesystem::path(record.test).filename().string()),
          std::to_string(record.asked),
          std::to_string(record.rightCount),
          GradeText(record),
          DurationOf(record.seconds),
          record.finished ? "да" : "нет"};
}

std::string TextReport(std::span<const RunRecord> records) {
  // Two passes, the widths first, so that no table of every cell is held.
  const std::array<std::string, 9> header = {"Дата",  "Ученик", "Компьютер", "Тест",    "Задано",
                                             "Верно", "Оценка", "Время",     "Закончен"};
  std::array<std::size_t, 9> widths{};
  const auto widen = [&widths](const std::array<std::string, 9>& row) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Width(row[i]));
  };
  widen(header);
  // Each row is built here for its widths and again for printing, so RowOf must give the same text
  // both times or the columns would not line up.
  for (const RunRecord& record : records) widen(RowOf(record));
  std::string out;
  const auto print = [&out, &widths](const std::array<std::string, 9>& row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) out += "  ";
      // The last column is given width 0, so lines do not end in spaces.
      out += Padded(row[i], i + 1 == row.size() ? 0 : widths[i]);
    }
    out += '\n';
  };
  print(header);
  for (const RunRecord& record : records) print(RowOf(record));
  const Summary summary = Summarise(records);
  out +=
      "\nПрогонов: " + std::to_string(summary.runs) + " (не закончено: " + std::to_string(summary.unfinished) + ")\n";
  out += "Учеников: " + std::to_string(summary.students) + "\n";
  out += "Средний балл законченных экзаменов: " +
         (summary.meanScore ? Decimal(*summary.meanScore, 1, ',') + " %" : std::string("нет законченных экзаменов")) +
         "\n";
  out += "Оценки законченных экзаменов: «5» — " + std::to_string(summary.grades[3]) + ", «4» — " +
         std::to_string(summary.grades[2]) + ", «3» — " + std::to_string(summary.grades[1]) + ", «2» — " +
         std::to_string(summary.grades[0]) + "\n";
  return out;
}

std::string RunsCsv(std::span<const RunRecord> records) {
  // The byte-order mark goes once, before the header. The fields of each record below must keep
  // this order and number.
  std::string csv = "\xEF\xBB\xBF" + CsvLine({"Дата", "Ученик", "Логин", "Компьютер", "Тест", "Программа", "Задано",
                                              "Верно", "Балл", "Оценка", "Секунд", "Закончен", "Вопросы", "Ответы"});
  for (const RunRecord& record : records) {
    std::string questions, answers;
    for (const std::int32_t number : record.questions) {
      if (!questions.empty()) questions += ',';
      questions += std::to_string(number);
    }
    // Letters are joined with nothing between them, so "ав" is "а" for the first question listed
    // and "в" for the second.
    for (const std::string& letter : record.answers) answers += letter;
    // A missing score or grade is an empty field here, not the "-" of the terminal table, and the
    // test's path is kept whole. Seconds are rounded to a whole number.
    csv +=
        CsvLine({DateTimeOf(record), WhoOf(record), record.user, record.host, record.test, record.program,
                 std::to_string(record.asked), std::to_string(record.rightCount),
                 record.score ? Decimal(*record.score, 2, ',') : "", record.grade ? std::to_string(*record.grade) : "",
                 Decimal(record.seconds, 0, ','), record.finished ? "да" : "нет", questions, answers});
  }
  return csv;
}

std::string QuestionsCsv(std::span<const QuestionStats> questions) {
  std::string csv = "\xEF\xBB\xBF" + CsvLine({"Вопрос", "Задан раз", "Верно, %", "Чаще всего неверно"});
  for (const QuestionStats& question : questions) {
    // The rows keep the order of the span. A question without a wrong answer leaves the last field
    // empty.
    csv += CsvLine({std::to_string(question.number), std::to_string(question.asked),
                    Decimal(question.PercentRight(), 1, ','), question.commonWrong.value_or("")});
  }
  return csv;
}

}  // namespace quiz::journal
