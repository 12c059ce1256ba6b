// SPDX-License-Identifier: GPL-3.0-or-later
// quiztool results: how a class did, from the journals of its computers.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "journal/identity.h"
#include "journal/run_record.h"
#include "quiztool/command_line.h"
#include "tests/quiztool/run_quiztool.h"
#include "tests/temp_folder.h"

namespace quiz::authoring {
namespace {

namespace fs = std::filesystem;
using journal::RunRecord;

using testing::Outcome;
using testing::Quiztool;

RunRecord Exam(const std::string& student, const std::string& day, int right, int grade, bool finished = true) {
  RunRecord record;
  record.id = journal::NewRecordId();
  record.time = day + "T09:30:00+03:00";
  record.program = "exam";
  record.student = student;
  record.user = "ученик";
  record.host = "pc01";
  record.test = "/школа/geography.key";
  record.testId = "aaaa";
  record.questions = {1, 2, 3, 4};
  for (int i = 0; i < 4; ++i) {
    record.answers.push_back(i < right ? "б" : "г");
    record.right.push_back(i < right);
  }
  record.rightCount = right;
  record.asked = 4;
  record.score = right * 100.0 / 4;
  record.grade = grade;
  record.seconds = 65;
  record.version = "1.0.0";
  record.finished = finished;
  return record;
}

std::string Lines(const std::vector<RunRecord>& records) {
  std::string lines;
  for (const RunRecord& record : records) lines += journal::ToJsonLine(record) + "\n";
  return lines;
}

TEST(QuiztoolResults, PrintsTheRunsAndTheSummaryOfAClass) {
  testing::TempFolder folder;
  folder.Write("class/pc01-u.jsonl",
               Lines({Exam("Иванов Пётр", "2026-12-21", 4, 5), Exam("Петрова Анна", "2026-12-22", 2, 2)}));
  RunRecord abandoned = Exam("Сидоров\x1b]2;X\x07", "2026-12-23", 1, 2, false);
  abandoned.asked = 1;
  folder.Write("class/room/pc02-u.jsonl", Lines({abandoned}));
  const Outcome all = Quiztool({"results", (folder / "class").string()});
  EXPECT_EQ(all.code, 0) << all.err;
  EXPECT_NE(all.out.find("2026-12-21 09:30  Иванов Пётр"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("1:05"), std::string::npos);
  EXPECT_NE(all.out.find("Прогонов: 3 (не закончено: 1)"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("Учеников: 3"), std::string::npos);
  EXPECT_NE(all.out.find("Средний балл законченных экзаменов: 75,0 %"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("«5» — 1, «4» — 0, «3» — 0, «2» — 1"), std::string::npos) << all.out;
  EXPECT_EQ(all.out.find('\x1b'), std::string::npos);  // a name reaches the terminal printable
  EXPECT_NE(all.out.find("Сидоров\\x1B]2;X\\x07"), std::string::npos);

  const Outcome dated =
      Quiztool({"results", "--since", "2026-12-22", (folder / "class").string(), "--until=2026-12-22"});
  EXPECT_NE(dated.out.find("Прогонов: 1 "), std::string::npos) << dated.out;
  EXPECT_NE(dated.out.find("Петрова Анна"), std::string::npos);
}

TEST(QuiztoolResults, NamesDamagedLinesAndStillCountsTheRest) {
  testing::TempFolder folder;
  folder.Write("pc01-u.jsonl", Lines({Exam("А", "2026-12-21", 4, 5)}) + "{\"id\": \"cut sh");
  const Outcome outcome = Quiztool({"results", (folder / "pc01-u.jsonl").string()});
  EXPECT_EQ(outcome.code, 1);
  EXPECT_NE(outcome.err.find((folder / "pc01-u.jsonl").string() + ":2: "), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.out.find("Прогонов: 1 "), std::string::npos);
  for (const std::vector<std::string>& wrong : {std::vector<std::string>{"results"},
                                                {"results", "--since", "24.12.2026", "x"},
                                                {"results", "--since", "2026-02-30", "x"},
                                                {"results", "--test", (folder / "missing.key").string(), "x"},
                                                {"check", "--csv", "a", "k"}}) {
    EXPECT_EQ(Quiztool(wrong).code, 2) << wrong.back();
  }
}

TEST(QuiztoolResults, WritesCsvForARussianSpreadsheet) {
  testing::TempFolder folder;
  folder.Write("pc01-u.jsonl", Lines({Exam("Иванов; \"Пётр\"", "2026-12-21", 3, 4), Exam("Б", "2026-12-21", 1, 2)}));
  const Outcome outcome =
      Quiztool({"results", "--csv", (folder / "out.csv").string(), (folder / "pc01-u.jsonl").string()});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  const std::string runs = folder.Read("out.csv");
  EXPECT_EQ(runs.rfind("\xEF\xBB\xBF"
                       "Дата;Ученик;",
                       0),
            0u);
  EXPECT_NE(runs.find("\"Иванов; \"\"Пётр\"\"\""), std::string::npos) << runs;
  EXPECT_NE(runs.find(";75,00;4;65;да;1,2,3,4;бббг\r\n"), std::string::npos) << runs;
  const std::string questions = folder.Read("out-questions.csv");
  EXPECT_NE(questions.find("\r\n1;2;100,0;\r\n"), std::string::npos) << questions;
  EXPECT_NE(questions.find("\r\n4;2;0,0;г\r\n"), std::string::npos) << questions;
  // Never over a journal it reads.
  EXPECT_EQ(Quiztool({"results", "--csv", (folder / "pc01-u.jsonl").string(), (folder / "pc01-u.jsonl").string()}).code,
            1);
  EXPECT_NE(folder.Read("pc01-u.jsonl").find("\"id\""), std::string::npos);
}

std::string OutputOf(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  ::pclose(pipe);
  return output;
}

// The workbook read back as a spreadsheet reads it: three sheets, a real
// date and real numbers.
TEST(QuiztoolResults, WritesAWorkbookWithRealDatesAndNumbers) {
  testing::TempFolder folder;
  folder.Write("pc01-u.jsonl", Lines({Exam("Иванов Пётр", "2026-12-21", 3, 4), Exam("Б", "2026-12-22", 1, 2)}));
  const Outcome outcome =
      Quiztool({"results", "--xlsx", (folder / "class.xlsx").string(), (folder / "pc01-u.jsonl").string()});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  const std::string sheets =
      OutputOf("python3 " QUIZ_TESTS_DIR "/journal/read_workbook.py '" + (folder / "class.xlsx").string() + "'");
  ASSERT_FALSE(sheets.empty());
  for (const char* expected :
       {"{\"Результаты\": [", "\"Вопросы\": [", "\"Оценки\": [",
        "\"A\": 46377.39583333",  // 2026-12-21 09:30 as a spreadsheet's date
        "\"B\": \"Иванов Пётр\"", "\"G\": 4.0", "\"H\": 3.0", "\"I\": 75.0", "\"J\": 4.0", "\"L\": true",
        "{\"A\": 4.0, \"A_style\": null, \"B\": 1.0",                                  // one "4" among the grades
        "{\"A\": 2.0, \"A_style\": null, \"B\": 2.0, \"B_style\": null, \"C\": 50.0",  // question 2: twice, half right
        "{\"A\": 4.0, \"A_style\": null, \"B\": 2.0, \"B_style\": null, \"C\": 0.0"}) {  // question 4: never
    EXPECT_NE(sheets.find(expected), std::string::npos) << expected << " in " << sheets;
  }
}

}  // namespace
}  // namespace quiz::authoring
