// SPDX-License-Identifier: GPL-3.0-or-later
// A large table is laid out in chunks of rows side by side: its columns
// must line up across the chunks, however far from the others the widest
// cell stands, and its rows stay in the runs' order.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "report/report.h"
#include "report/report_files.h"
#include "tests/journal/sample_exam.h"

namespace quiz::report {
namespace {

std::size_t Characters(const std::string& utf8) {
  return static_cast<std::size_t>(std::ranges::count_if(utf8, [](char c) { return (c & 0xC0) != 0x80; }));
}

double ScoreOfRight(std::int32_t right) { return right * 100.0 / 3; }

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The widest name first, in the middle or last of 40,000 runs.
class LargeTable : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LargeTable, ItsColumnsLineUpAndItsRowsKeepTheirOrder) {
  std::vector<RunRecord> runs;
  for (int n = 0; n < 40'000; ++n) runs.push_back(testing::SampleExam("pc01", n));
  runs[GetParam()].student = "Ученица с очень длинным именем";
  const std::vector<RunRecord> ordered = RunsOfReport(runs, {});
  ASSERT_EQ(ordered, runs);  // of one moment: in the order read
  const std::string table = TextReport(ordered);
  const std::vector<std::string> lines = LinesOf(table);
  ASSERT_GT(lines.size(), runs.size() + 1);
  const std::size_t width = Characters(lines[1]);  // every row ends in "нет", never kept
  for (std::size_t row = 1; row <= runs.size(); ++row) {
    ASSERT_EQ(Characters(lines[row]), width) << "row " << row << ": " << lines[row];
    ASSERT_EQ(lines[row].find("Иванов Пётр " + std::to_string(row - 1) + " "),
              GetParam() + 1 == row ? std::string::npos : lines[row].find("Иванов"))
        << lines[row];
  }
  EXPECT_NE(lines[GetParam() + 1].find("Ученица с очень длинным именем"), std::string::npos);
  EXPECT_EQ(lines[runs.size() + 1], "");  // then the summary
  std::string parts;
  WriteTextReport(ordered, [&parts](const std::string& part) { parts += part; });
  EXPECT_EQ(parts, table);
}

// The CSV's and the page's rows are made a chunk at a time too: each run
// once, in order, across the chunks.
TEST(LargeReport, TheCsvAndThePageHoldEveryRunOnceInOrder) {
  std::vector<RunRecord> runs;
  for (int n = 0; n < 40'000; ++n) runs.push_back(testing::SampleExam("pc01", n));
  const std::vector<std::string> csv = LinesOf(RunsCsv(runs));
  ASSERT_EQ(csv.size(), runs.size() + 1);
  const std::string page = HtmlReport(runs, {}, "");
  std::size_t at = 0;
  for (std::size_t row = 0; row < runs.size(); ++row) {
    const std::string name = "Иванов Пётр " + std::to_string(row);
    ASSERT_NE(csv[row + 1].find(";" + name + ";"), std::string::npos) << csv[row + 1];
    at = page.find("<td>" + name + "</td>", at);
    ASSERT_NE(at, std::string::npos) << name;
  }
  EXPECT_EQ(page.find("<td>Иванов Пётр 0</td>", at), std::string::npos);
}

// The summary is counted a chunk at a time too: every run once, the names
// over all the chunks once each, and the mean the sum of one pass gives.
TEST(LargeReport, TheSummaryCountsEveryRunOnceAcrossTheChunks) {
  std::vector<RunRecord> runs;
  for (int n = 0; n < 40'000; ++n) {
    RunRecord run = testing::SampleExam("pc01", n % 997);
    if (n % 7 == 0) run.student.reset();  // the login's name, "u", stands for it
    if (n % 11 == 0) run.finished = false;
    if (n % 13 == 0) run.program = "training";
    const std::int32_t right = n % 4;
    run.rightCount = right;
    run.right = {right > 0, right > 1, right > 2};
    run.score = ScoreOfRight(right);
    run.grade = right == 3 ? 5 : right == 2 ? 3 : 2;
    runs.push_back(std::move(run));
  }
  std::set<std::string> names;
  double scores = 0;
  int exams = 0, unfinished = 0;
  std::array<int, 4> grades{};
  for (const RunRecord& run : runs) {
    names.insert(WhoOf(run));
    unfinished += !run.finished;
    if (!run.finished || run.program != "exam") continue;
    scores += *run.score;
    ++exams;
    ++grades[static_cast<std::size_t>(*run.grade - 2)];
  }
  const Summary summary = Summarise(runs);
  EXPECT_EQ(summary.runs, 40'000);
  EXPECT_EQ(summary.unfinished, unfinished);
  EXPECT_EQ(summary.students, static_cast<int>(names.size()));
  EXPECT_EQ(summary.students, 998);  // 997 names and the login
  ASSERT_TRUE(summary.meanScore);
  EXPECT_EQ(*summary.meanScore, scores / exams);  // to the last bit
  EXPECT_EQ(summary.grades, grades);
}

INSTANTIATE_TEST_SUITE_P(WidestAt, LargeTable, ::testing::Values(0u, 4'095u, 16'384u, 39'999u));

// The runs of a large journal are put in order a share of the moves a
// thread, each cycle of the order cut where a share ends: whatever the
// cycles (a few long ones, many of two, one through every run, none), the
// runs come earliest first, and runs of one moment in the order read.
struct Disorder {
  const char* name;
  std::size_t (*momentOf)(std::size_t run, std::size_t runs);  // seconds after the first moment
};

const std::array<Disorder, 6> kDisorders{{
    {"months that go round", [](std::size_t run, std::size_t) { return run % 7 * 5'000 + run / 7; }},
    {"backwards", [](std::size_t run, std::size_t runs) { return runs - run; }},
    {"the last first", [](std::size_t run, std::size_t runs) { return run + 1 == runs ? 0 : run + 1; }},
    {"shuffled", [](std::size_t run, std::size_t) { return run * 7'919 % 40'009; }},
    {"pairs of one moment backwards", [](std::size_t run, std::size_t runs) { return (runs - run) / 2; }},
    {"in order", [](std::size_t run, std::size_t) { return run; }},
}};

class LargeOrder : public ::testing::TestWithParam<Disorder> {};

TEST_P(LargeOrder, TheRunsComeEarliestFirstAndOfOneMomentAsRead) {
  constexpr std::size_t kRuns = 40'000;
  std::vector<RunRecord> runs;
  std::vector<std::pair<std::size_t, std::size_t>> moments;  // and the place read
  for (std::size_t n = 0; n < kRuns; ++n) {
    RunRecord run = testing::SampleExam("pc01", static_cast<int>(n));
    const std::size_t moment = GetParam().momentOf(n, kRuns);
    char time[40];
    std::snprintf(time, sizeof time, "2026-12-%02zuT%02zu:%02zu:%02zu+03:00", 1 + moment / 86'400,
                  moment % 86'400 / 3'600, moment % 3'600 / 60, moment % 60);
    run.time = time;
    runs.push_back(std::move(run));
    moments.emplace_back(moment, n);
  }
  std::ranges::sort(moments);
  std::vector<RunRecord> expected;
  for (const auto& [moment, place] : moments) expected.push_back(runs[place]);
  const std::vector<RunRecord> ordered = RunsOfReport(runs, {});
  ASSERT_EQ(ordered.size(), expected.size());
  for (std::size_t i = 0; i < ordered.size(); ++i)
    ASSERT_EQ(ordered[i], expected[i]) << GetParam().name << ", place " << i;
}

INSTANTIATE_TEST_SUITE_P(Disorders, LargeOrder, ::testing::ValuesIn(kDisorders),
                         [](const ::testing::TestParamInfo<Disorder>& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace quiz::report
