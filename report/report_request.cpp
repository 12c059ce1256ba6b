// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/report_request.h"

#include <utility>

#include "files/question_text_file.h"
#include "files/regular_file.h"
#include "journal/identity.h"
#include "journal/journal_walk.h"
#include "report/report_files.h"

namespace quiz::report {
namespace {

namespace fs = std::filesystem;

// The filter of the request, or why its test could not be told.
std::variant<ReportFilter, TestNotRead> FilterOf(const ReportRequest& request) {
  // With no test chosen, testId stays empty and the filter goes out with the dates alone.
  ReportFilter filter{.testId = std::nullopt, .since = request.since, .until = request.until};
  if (!request.test) return filter;
  filter.testId = request.test->id;
  // An id the caller already knows is taken as it is and the key's files are not opened, so runs
  // can be reported even when those files have since changed or gone.
  if (!filter.testId) {
    // Where the programs look for the key's question text.
    const fs::path text = files::TextFileToRead(request.test->key.parent_path(), request.test->key);
    // The id comes from the key and the question text together, so both must be readable; a
    // failure hands back both paths for the caller to name.
    filter.testId = journal::TestIdOfFiles(request.test->key, text);
    if (!filter.testId) return TestNotRead{request.test->key, text};
  }
  return filter;
}

// Where the questions' texts are looked for: the tests' folder, then the chosen test's.
std::vector<fs::path> TestFoldersOf(const ReportRequest& request) {
  std::vector<fs::path> folders;
  if (request.testsFolder) folders.push_back(*request.testsFolder);
  // Made absolute first because a bare file name such as "key.txt" has an empty parent path, which
  // would name no folder to look in.
  if (request.test) folders.push_back(fs::absolute(request.test->key).parent_path());
  return folders;
}

// Every file the request names, each as it was given.
std::vector<fs::path> TargetPathsOf(const ReportRequest& request) {
  std::vector<fs::path> paths;
  for (const ReportTarget& target : request.targets) {
    paths.push_back(target.path);
    // One CSV target stands for two files. The second must be listed here too, under the same name
    // MakeFiles gives it, or it would be written without passing TargetProblem.
    if (target.form == FileForm::Csv) paths.push_back(QuestionsFileOf(target.path));
  }
  return paths;
}

struct MadeFile {
  fs::path path;
  std::string bytes;
};

// The files asked for, made in memory; nothing when the workbook could not be.
std::optional<std::vector<MadeFile>> MakeFiles(const ReportRequest& request, const ReportFilter& filter,
                                               ReportOutcome& outcome) {
  const std::vector<fs::path> folders = TestFoldersOf(request);
  // Counted once and shared by all the targets, from runs that MakeReport has already filtered;
  // outcome.runs must be filled before this call.
  const std::vector<TestQuestions> tests = QuestionsByTest(outcome.runs, folders);
  std::optional<std::string> testTitle;
  if (request.test) testTitle = request.test->key.filename().string();
  std::vector<MadeFile> made;
  for (const ReportTarget& target : request.targets) {
    switch (target.form) {
      case FileForm::Csv:
        made.push_back({target.path, RunsCsv(outcome.runs)});
        made.push_back({QuestionsFileOf(target.path), QuestionsCsv(tests)});
        break;
      case FileForm::Workbook: {
        std::string failure;
        std::optional<Workbook> workbook = MakeWorkbook(outcome.runs, tests, failure);
        if (!workbook) {
          // Files made earlier in the loop are dropped with `made`. None has reached the disk yet,
          // so a failed workbook also holds back a CSV listed before it.
          outcome.refusal = WorkbookNotMade{target.path, std::move(failure)};
          return std::nullopt;
        }
        // Each warning carries its target, since a request may name more than one workbook.
        for (std::string& warning : workbook->warnings) outcome.warnings.push_back({target.path, std::move(warning)});
        made.push_back({target.path, std::move(workbook->bytes)});
        break;
      }
      case FileForm::Page:
        made.push_back({target.path, HtmlReport(outcome.runs, tests, ScopeOf(filter, testTitle))});
        break;
    }
  }
  return made;
}

// Writes the files whole, or none, never over one of the journals.
void WriteFiles(const std::vector<MadeFile>& made, const ReportRequest& request, ReportOutcome& outcome) {
  std::vector<files::FileToWrite> writes;
  for (const MadeFile& file : made) {
    writes.push_back({.target = file.path, .bytes = file.bytes, .createErrorName = {}, .createFolder = false});
  }
  try {
    files::WriteFilesWhole(writes, request.journals);
  } catch (const files::WriteFailed& failure) {
    // The exception becomes a typed refusal here, and the return leaves `written` empty.
    outcome.refusal = NotWritten{failure};
    return;
  }
  for (const MadeFile& file : made) outcome.written.push_back(file.path);
}

}  // namespace

ReportOutcome MakeReport(const ReportRequest& request) {
  ReportOutcome outcome;
  const auto filtered = FilterOf(request);
  // The test is settled before the journals are read, so an unreadable key ends the report with no
  // runs or journal problems in the outcome.
  if (const TestNotRead* notRead = std::get_if<TestNotRead>(&filtered)) {
    outcome.refusal = *notRead;
    return outcome;
  }
  const ReportFilter& filter = std::get<ReportFilter>(filtered);
  // Read before the targets are checked, because TargetProblem compares them with the files and
  // folders this reading went through.
  journal::JournalsRead read = journal::ReadJournals(request.journals);
  // No report goes over a journal or into a folder of them: refused before anything is written.
  for (const fs::path& target : TargetPathsOf(request)) {
    if (std::optional<std::string> problem = TargetProblem(target, read)) {
      outcome.refusal = TargetRefused{target, std::move(*problem)};
      return outcome;
    }
  }
  // Moved out only after the target checks, which need `read` whole and whose refusal must leave
  // the rest of the outcome empty.
  outcome.unreadable = std::move(read.unreadable);
  outcome.damaged = std::move(read.damaged);
  outcome.runs = RunsOfReport(std::move(read.records), filter);
  // Without targets the runs are the whole answer, so no question is counted and no test file
  // opened.
  if (request.targets.empty()) return outcome;
  // When nothing comes back, MakeFiles has already set the refusal; the runs and the journals'
  // problems stay in the outcome beside it.
  if (const std::optional<std::vector<MadeFile>> made = MakeFiles(request, filter, outcome)) {
    WriteFiles(*made, request, outcome);
  }
  return outcome;
}

fs::path NotWritten::File() const {
  // For a target "a/b.csv" where "a" is itself a file, the path to name is "a", not the CSV.
  const bool ofFolder = failure.Why() == files::WriteFailed::Reason::FolderIsFile;
  return ofFolder ? failure.Target().parent_path() : failure.Target();
}

fs::path QuestionsFileOf(const fs::path& runs) {
  // Starting from a copy keeps the folder, and stem() drops only the last extension:
  // "x/итоги.май.csv" gives "x/итоги.май-вопросы.csv".
  fs::path questions = runs;
  // In UTF-8 on both systems: Windows' narrow strings are its ANSI page.
  questions.replace_filename(runs.stem().u8string() + u8"-вопросы.csv");
  return questions;
}

std::optional<std::string> TargetProblem(const fs::path& target, const journal::JournalsRead& read) {
  // Judged by the name alone, so it also refuses a file that does not exist yet.
  if (journal::IsJournalName(target.filename().string())) {
    return "отчёт не пишется в файл .jsonl: его приняли бы за журнал";
  }
  // Compared by file identity rather than by spelling, so another path to the same file is still
  // recognised. A target without an identity goes on to the check of its folders.
  if (const std::optional<journal::FileIdentity> identity = journal::IdentityOfPath(target)) {
    if (read.filesRead.contains(*identity)) return "это файл журнала, который читается";
    if (read.foldersRead.contains(*identity)) return "это папка журналов, которая читается";
  }
  for (const journal::FileIdentity& folder : journal::FoldersAbove(target)) {
    if (read.foldersRead.contains(folder)) return "это внутри папки журналов, которая читается";
  }
  return std::nullopt;
}

}  // namespace quiz::report
