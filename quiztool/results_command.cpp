// SPDX-License-Identifier: GPL-3.0-or-later
// results: how a class did, from the journals of its computers.

#include <utility>
#include <vector>

#include "authoring/check.h"
#include "journal/identity.h"
#include "journal/journal_reader.h"
#include "journal/report.h"
#include "journal/report_files.h"
#include "quiztool/commands.h"

namespace quiz::tool {
namespace {

namespace fs = std::filesystem;

// "results.csv" gives "results-questions.csv"; "results" "results-questions".
fs::path QuestionsFileOf(const fs::path& runs) {
  fs::path questions = runs;
  questions.replace_filename(runs.stem().string() + "-questions" + runs.extension().string());
  return questions;
}

// The id of a test as its files are now: SHA-256 of the key and the text.
std::optional<std::string> TestIdOfFiles(const fs::path& key, std::ostream& err) {
  const fs::path text = authoring::TextPathOf(key);
  std::optional<std::string> id = journal::TestIdOfFiles(key, text);
  if (!id) err << "quiztool: тест " << key.string() << " не прочитать: нужны его ключ и " << text.string() << '\n';
  return id;
}

}  // namespace

int Results(const std::map<std::string, std::string>& report, std::span<const std::string> operands, std::ostream& out,
            std::ostream& err) {
  journal::ReportFilter filter;
  for (const char* bound : {"since", "until"}) {
    if (!report.contains(bound)) continue;
    if (!journal::IsDate(report.at(bound))) {
      err << "quiztool: дата «" << report.at(bound) << "» не в виде ГГГГ-ММ-ДД\n";
      return 2;
    }
    (std::string(bound) == "since" ? filter.since : filter.until) = report.at(bound);
  }
  if (report.contains("test")) {
    filter.testId = TestIdOfFiles(report.at("test"), err);
    if (!filter.testId) return 2;
  }
  const std::vector<fs::path> paths(operands.begin(), operands.end());
  journal::JournalsRead read = journal::ReadJournals(paths);
  for (const std::string& unreadable : read.unreadable) err << unreadable << '\n';
  for (const journal::DamagedLine& damaged : read.damaged) {
    err << damaged.file.string() << ':' << damaged.line << ": " << damaged.reason << '\n';
  }
  const std::vector<journal::RunRecord> runs = journal::Filtered(std::move(read.records), filter);
  out << journal::TextReport(runs);
  // Every file asked for is written whole, or none is.
  std::vector<std::pair<fs::path, std::string>> files;
  if (report.contains("csv")) {
    files.emplace_back(report.at("csv"), journal::RunsCsv(runs));
    files.emplace_back(QuestionsFileOf(report.at("csv")), journal::QuestionsCsv(journal::StatsOfQuestions(runs)));
  }
  if (report.contains("xlsx")) {
    std::string failure;
    std::optional<std::string> workbook = journal::WorkbookBytes(runs, failure);
    if (!workbook) {
      err << report.at("xlsx") << ": " << failure << '\n';
      return 1;
    }
    files.emplace_back(report.at("xlsx"), std::move(*workbook));
  }
  if (report.contains("html")) files.emplace_back(report.at("html"), journal::HtmlReport(runs));
  std::vector<files::FileToWrite> targets;
  for (const auto& [path, bytes] : files) {
    targets.push_back({.target = path, .bytes = bytes, .createErrorName = {}, .createFolder = false});
  }
  if (!targets.empty()) {
    if (const auto failure = authoring::WriteWhole(targets, paths)) {
      Print({&*failure, 1}, err);
      return 1;
    }
  }
  return read.damaged.empty() && read.unreadable.empty() ? 0 : 1;
}

}  // namespace quiz::tool
