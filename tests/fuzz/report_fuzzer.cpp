// SPDX-License-Identifier: GPL-3.0-or-later
// The results report on journal lines the fuzzer chooses. Every line is
// read as a record; besides, the bytes of each line become the names and
// paths of a sound record, so that any text reaches the report. Whatever
// the records hold, the terminal's table is well-formed UTF-8 with no
// control character but its line ends and no turn of direction, no cell of
// the CSV starts as a formula, and the page is made.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/utf8.h"
#include "journal/run_record.h"
#include "report/report.h"
#include "report/report_files.h"
#include "tests/fuzz/invariants.h"

namespace {

using namespace quiz::journal;
using namespace quiz::report;

RunRecord SoundRecord(std::string_view text) {
  RunRecord record;
  record.id = "id-" + std::to_string(text.size());
  record.time = "2026-12-24T10:15:00+03:00";
  record.program = text.size() % 2 == 0 ? "exam" : "training";
  record.student = std::string(text);
  record.user = std::string(text.substr(0, text.size() / 2));
  record.host = std::string(text.substr(text.size() / 2));
  record.test = "/" + std::string(text);
  record.testId = std::string(text);
  record.questions = {1, 2};
  record.answers = {"а", "б"};
  record.right = {true, false};
  record.rightCount = 1;
  record.asked = 2;
  if (record.program == "exam") record.score = 50, record.grade = 2;
  return record;
}

void CheckTerminalText(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::optional<char32_t> code = quiz::utf8::Decode(text, i);
    QUIZ_FUZZ_CHECK(code.has_value());
    QUIZ_FUZZ_CHECK(*code == U'\n' || (*code >= 0x20 && *code != 0x7F));
    QUIZ_FUZZ_CHECK(*code < 0x80 || *code > 0x9F);
    QUIZ_FUZZ_CHECK((*code < 0x2028 || *code > 0x202E) && (*code < 0x2066 || *code > 0x2069));
    QUIZ_FUZZ_CHECK((*code < 0x200B || *code > 0x200F) && *code != 0x61C && *code != 0xFEFF);
  }
}

// Each cell of a CSV as RFC 4180 reads it: none starts as a formula.
void CheckCsvCells(std::string_view csv) {
  std::size_t i = csv.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (i < csv.size()) {
    std::string cell;
    if (csv[i] == '"') {
      for (++i; i < csv.size(); ++i) {
        if (csv[i] == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
          cell += '"', ++i;
        } else if (csv[i] == '"') {
          ++i;
          break;
        } else {
          cell += csv[i];
        }
      }
    } else {
      while (i < csv.size() && csv[i] != ';' && csv[i] != '\r') cell += csv[i++];
    }
    QUIZ_FUZZ_CHECK(cell.empty() || std::string_view("=+-@\t\r").find(cell.front()) == std::string_view::npos);
    if (i < csv.size() && csv[i] == ';') {
      ++i;
    } else if (csv.substr(i).starts_with("\r\n")) {
      i += 2;
    } else {
      QUIZ_FUZZ_CHECK(i >= csv.size());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<RunRecord> records;
  for (std::size_t start = 0; start <= bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
    const std::string_view line = bytes.substr(start, end - start);
    std::string error;
    if (std::optional<RunRecord> record = FromJsonLine(line, error)) {
      QUIZ_FUZZ_CHECK(!ProblemOf(*record));
      records.push_back(std::move(*record));
    }
    records.push_back(SoundRecord(line));
    QUIZ_FUZZ_CHECK(!ProblemOf(records.back()));
    start = end + 1;
  }
  records = RunsOfReport(std::move(records), {});
  CheckTerminalText(TextReport(records));
  CheckCsvCells(RunsCsv(records));
  const std::vector<TestQuestions> tests = QuestionsByTest(records);
  CheckCsvCells(QuestionsCsv(tests));
  HtmlReport(records, tests, "");
  return 0;
}
