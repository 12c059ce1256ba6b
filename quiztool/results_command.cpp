// SPDX-License-Identifier: GPL-3.0-or-later
// results: how a class did, from the journals of its computers.

#include <utility>
#include <variant>
#include <vector>

#include "authoring/check.h"
#include "files/printable_text.h"
#include "journal/identity.h"
#include "journal/journal_reader.h"
#include "journal/report.h"
#include "journal/report_files.h"
#include "quiztool/commands.h"

namespace quiz::tool {
namespace {

namespace fs = std::filesystem;

std::string Shown(const fs::path& path) { return files::PrintableText(path.string()); }

// "итоги.csv" gives "итоги-questions.csv": always .csv, so that no reader
// of journals takes it for one, whatever the runs' file is called.
fs::path QuestionsFileOf(const fs::path& runs) {
  fs::path questions = runs;
  questions.replace_filename(runs.stem().string() + "-questions.csv");
  return questions;
}

// The id of a test as its files are now: SHA-256 of the key and the text.
std::optional<std::string> TestIdOfFiles(const fs::path& key, std::ostream& err) {
  const fs::path text = authoring::TextPathOf(key);
  std::optional<std::string> id = journal::TestIdOfFiles(key, text);
  if (!id) err << "quiztool: тест " << Shown(key) << " не прочитать: нужны его ключ и " << Shown(text) << '\n';
  return id;
}

// The filter of the options, or the exit code of a usage error.
std::variant<journal::ReportFilter, int> FilterOf(const std::map<std::string, std::string>& report, std::ostream& err) {
  journal::ReportFilter filter;
  for (const char* bound : {"since", "until"}) {
    if (!report.contains(bound)) continue;
    const std::optional<std::string> date = journal::DateOfFilter(report.at(bound));
    if (!date) {
      err << "quiztool: дата «" << files::PrintableText(report.at(bound), 40)
          << "» не в виде ДД.ММ.ГГГГ или ГГГГ-ММ-ДД\n";
      return 2;
    }
    (std::string(bound) == "since" ? filter.since : filter.until) = *date;
  }
  if (report.contains("test")) {
    filter.testId = TestIdOfFiles(report.at("test"), err);
    if (!filter.testId) return 2;
  }
  return filter;
}

void PrintProblems(const journal::JournalsRead& read, std::ostream& err) {
  for (const journal::Unreadable& unreadable : read.unreadable) {
    err << Shown(unreadable.path) << ": " << files::PrintableText(unreadable.reason) << '\n';
  }
  for (const journal::DamagedLine& damaged : read.damaged) {
    err << Shown(damaged.file) << ':' << damaged.line << ": " << files::PrintableText(damaged.reason) << '\n';
  }
}

// The files asked for, each named as the option gave it.
std::vector<fs::path> TargetsOf(const std::map<std::string, std::string>& report) {
  std::vector<fs::path> targets;
  if (report.contains("csv")) {
    targets.emplace_back(report.at("csv"));
    targets.push_back(QuestionsFileOf(report.at("csv")));
  }
  for (const char* option : {"xlsx", "html"}) {
    if (report.contains(option)) targets.emplace_back(report.at(option));
  }
  return targets;
}

// The files asked for, made and written whole, or none; false, said on
// `err`, when they could not be.
bool WriteReports(const std::map<std::string, std::string>& report, std::span<const journal::RunRecord> runs,
                  const std::string& scope, std::span<const fs::path> testFolders, std::span<const fs::path> journals,
                  std::ostream& err) {
  const std::vector<journal::TestQuestions> tests = journal::QuestionsByTest(runs, testFolders);
  std::vector<std::pair<fs::path, std::string>> files;
  if (report.contains("csv")) {
    files.emplace_back(report.at("csv"), journal::RunsCsv(runs));
    files.emplace_back(QuestionsFileOf(report.at("csv")), journal::QuestionsCsv(tests));
  }
  if (report.contains("xlsx")) {
    std::string failure;
    std::optional<journal::Workbook> workbook = journal::MakeWorkbook(runs, tests, failure);
    if (!workbook) {
      err << Shown(report.at("xlsx")) << ": " << failure << '\n';
      return false;
    }
    for (const std::string& warning : workbook->warnings) err << Shown(report.at("xlsx")) << ": " << warning << '\n';
    files.emplace_back(report.at("xlsx"), std::move(workbook->bytes));
  }
  if (report.contains("html")) files.emplace_back(report.at("html"), journal::HtmlReport(runs, tests, scope));
  std::vector<files::FileToWrite> writes;
  for (const auto& [path, bytes] : files) {
    writes.push_back({.target = path, .bytes = bytes, .createErrorName = {}, .createFolder = false});
  }
  if (const auto failure = authoring::WriteWhole(writes, journals)) {
    err << files::PrintableText(authoring::Format(*failure)) << '\n';
    return false;
  }
  return true;
}

}  // namespace

int Results(const std::map<std::string, std::string>& report, std::span<const std::string> operands, std::ostream& out,
            std::ostream& err) {
  const auto filtered = FilterOf(report, err);
  if (const int* code = std::get_if<int>(&filtered)) return *code;
  const journal::ReportFilter& filter = std::get<journal::ReportFilter>(filtered);
  std::optional<std::string> testTitle;
  std::vector<fs::path> testFolders;
  if (report.contains("tests")) testFolders.emplace_back(report.at("tests"));
  if (report.contains("test")) {
    testTitle = fs::path(report.at("test")).filename().string();
    testFolders.push_back(fs::absolute(report.at("test")).parent_path());
  }

  const std::vector<fs::path> paths(operands.begin(), operands.end());
  journal::JournalsRead read = journal::ReadJournals(paths);
  // No report goes over a journal or into a folder of them: refused before anything is written.
  for (const fs::path& target : TargetsOf(report)) {
    if (const std::optional<std::string> problem = journal::ReportTargetProblem(target, read)) {
      err << Shown(target) << ": " << *problem << ": отчёт не записан\n";
      return 1;
    }
  }
  PrintProblems(read, err);
  const std::vector<journal::RunRecord> runs = journal::RunsOfReport(std::move(read.records), filter);
  out << journal::TextReport(runs);

  if (!TargetsOf(report).empty() &&
      !WriteReports(report, runs, journal::ScopeOf(filter, testTitle), testFolders, paths, err)) {
    return 1;
  }
  return read.damaged.empty() && read.unreadable.empty() ? 0 : 1;
}

}  // namespace quiz::tool
