// SPDX-License-Identifier: GPL-3.0-or-later
// results: how a class did, from the journals of its computers, as the
// report's request of the options; the outcome printed.

#include <utility>
#include <variant>
#include <vector>

#include "authoring/diagnostic.h"
#include "authoring/messages.h"
#include "files/printable_text.h"
#include "quiztool/commands.h"
#include "report/report_request.h"

namespace quiz::tool {
namespace {

namespace fs = std::filesystem;
using Options = std::map<std::string, std::string>;

// Paths come from the command line and the journals, so they are made printable before they reach
// the terminal.
std::string Shown(const fs::path& path) { return files::PrintableText(path.string()); }

// The request of the options, or the exit code of a usage error.
std::variant<report::ReportRequest, int> RequestOf(const Options& options, std::span<const std::string> operands,
                                                   std::ostream& err) {
  report::ReportRequest request;
  // At least one path is there, as ShapeError requires of results.
  request.journals.assign(operands.begin(), operands.end());
  for (const char* bound : {"since", "until"}) {
    if (!options.contains(bound)) continue;
    const std::optional<std::string> date = report::DateOfFilter(options.at(bound));
    if (!date) {
      err << "quiztool: дата «" << files::PrintableText(options.at(bound), 40)
          << "» не в виде ДД.ММ.ГГГГ или ГГГГ-ММ-ДД\n";
      // The same code as WrongUsage gives; the journals have not been read yet.
      return 2;
    }
    (std::string(bound) == "since" ? request.since : request.until) = *date;
  }
  if (options.contains("test")) request.test = report::ChosenTest{.key = options.at("test"), .id = std::nullopt};
  if (options.contains("tests")) request.testsFolder = options.at("tests");
  // The targets follow this order and not the order typed: "--html a --csv b" asks for the CSV
  // first. Several may be asked for at once.
  const std::pair<const char*, report::FileForm> forms[] = {
      {"csv", report::FileForm::Csv}, {"xlsx", report::FileForm::Workbook}, {"html", report::FileForm::Page}};
  for (const auto& [option, form] : forms) {
    if (options.contains(option)) request.targets.push_back({form, options.at(option)});
  }
  return request;
}

// These problems do not stop the report: Results prints them and goes on to the runs that were
// read.
void PrintProblems(const report::ReportOutcome& outcome, std::ostream& err) {
  for (const journal::Unreadable& unreadable : outcome.unreadable) {
    err << Shown(unreadable.path) << ": " << files::PrintableText(unreadable.reason) << '\n';
  }
  for (const journal::DamagedLine& damaged : outcome.damaged) {
    err << Shown(damaged.file) << ':' << damaged.line << ": " << files::PrintableText(damaged.reason) << '\n';
  }
}

// A refusal as the tool words it, and its exit code.
struct Worded {
  // Used with std::visit, which needs an overload for every kind of refusal: a new kind without
  // one does not compile.
  std::ostream& err;
  int operator()(const report::TestNotRead& refused) const {
    err << "quiztool: тест " << Shown(refused.key) << " не прочитать: нужны его ключ и " << Shown(refused.text) << '\n';
    // 2 and not 1, because the test named on the command line is at fault, as with a wrong option.
    return 2;
  }
  int operator()(const report::TargetRefused& refused) const {
    err << Shown(refused.target) << ": " << refused.problem << ": отчёт не записан\n";
    return 1;
  }
  int operator()(const report::WorkbookNotMade& refused) const {
    err << Shown(refused.target) << ": " << refused.failure << '\n';
    return 1;
  }
  int operator()(const report::NotWritten& refused) const {
    const authoring::Diagnostic diagnostic{authoring::Severity::Error, refused.File().string(), 0,
                                           authoring::MessageOf(refused.failure)};
    err << files::PrintableText(authoring::Format(diagnostic)) << '\n';
    return 1;
  }
};

}  // namespace

// Messages go to err and the table to out, so the report can be redirected without them.
int Results(const Options& options, std::span<const std::string> operands, std::ostream& out, std::ostream& err) {
  const auto requested = RequestOf(options, operands, err);
  if (const int* code = std::get_if<int>(&requested)) return *code;
  report::ReportOutcome outcome = report::MakeReport(std::get<report::ReportRequest>(requested));
  // These two refusals are printed alone, with no table. The other kinds concern a file being
  // written, so the runs are still shown and the refusal comes after them.
  const bool beforeRuns = outcome.refusal && (std::holds_alternative<report::TestNotRead>(*outcome.refusal) ||
                                              std::holds_alternative<report::TargetRefused>(*outcome.refusal));
  if (beforeRuns) return std::visit(Worded{err}, *outcome.refusal);
  PrintProblems(outcome, err);
  report::WriteTextReport(outcome.runs, [&out](const std::string& part) { out << part; });
  // The runs are moved away here, so the text report, which reads them, has to come first.
  report::KeepUntilExit(std::move(outcome.runs));
  for (const report::ReportWarning& warning : outcome.warnings)
    err << Shown(warning.target) << ": " << warning.text << '\n';
  // Here the refusal is that of a workbook not made or a file not written, and either gives 1 even
  // though the table has been printed.
  if (outcome.refusal) return std::visit(Worded{err}, *outcome.refusal);
  // A report that was made still gives 1 if the outcome counts problems, so a script can tell it
  // from one without.
  return outcome.FoundProblems() ? 1 : 0;
}

}  // namespace quiz::tool
