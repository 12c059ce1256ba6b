// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The report as one call: what a teacher asks for (the journals, the test,
// the dates, the files to write) and what came of it (the runs covered, the
// problems found in the journals, the files written, or the refusal and
// why). `quiztool results` and the teacher's window both make this request,
// so that the two cannot report differently; each words the outcome its
// own way.
//
// How the report carries an error: it never throws. A journal's problems
// are the reader's (journal::JournalsRead); a report that could not be
// written is a Refusal, one of the typed reasons below; nothing is written
// then, or everything asked for is.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "files/whole_file_writer.h"
#include "journal/journal_reader.h"
#include "report/report.h"

namespace quiz::report {

enum class FileForm {
  Csv,       // the runs' file, and its questions' file beside it (QuestionsFileOf)
  Workbook,  // .xlsx
  Page,      // .html
};

struct ReportTarget {
  FileForm form;
  std::filesystem::path path;
};

// The test a report is of. Its key's file name titles the report and its
// folder is where its question texts are looked for; its id is the one
// the runs recorded where the caller knows it (the window, from the runs it
// shows), else that of the key's files as they are now.
struct ChosenTest {
  std::filesystem::path key;
  std::optional<std::string> id;
};

struct ReportRequest {
  std::vector<std::filesystem::path> journals;  // journal files and folders of them
  std::optional<ChosenTest> test;
  std::optional<std::string> since, until;  // YYYY-MM-DD, as DateOfFilter gives them, inclusive
  // A folder the runs' tests may be found in by their key's file name, for
  // the texts of their questions.
  std::optional<std::filesystem::path> testsFolder;
  std::vector<ReportTarget> targets;  // none: the runs only, for the terminal's table
};

// The key's files could not be read to tell its id.
struct TestNotRead {
  std::filesystem::path key, text;
};
// A target lies over or among the journals read (TargetProblem).
struct TargetRefused {
  std::filesystem::path target;
  std::string problem;  // Russian
};
// The workbook could not be made.
struct WorkbookNotMade {
  std::filesystem::path target;
  std::string failure;  // Russian
};
// The files were made but could not be written.
struct NotWritten {
  files::WriteFailed failure;
  // The file the failure is about: the target, or its folder where that is a file.
  std::filesystem::path File() const;
};
// Why nothing was written. The first two come before the journals' runs
// are taken: an outcome refused so holds nothing else.
using Refusal = std::variant<TestNotRead, TargetRefused, WorkbookNotMade, NotWritten>;

struct ReportWarning {
  std::filesystem::path target;
  std::string text;  // Russian: what had to be cut to fit
};

struct ReportOutcome {
  std::optional<Refusal> refusal;
  std::vector<journal::Unreadable> unreadable;  // problems found in the journals, as read
  std::vector<journal::DamagedLine> damaged;
  std::vector<RunRecord> runs;  // the runs the report covers, earliest first
  std::vector<ReportWarning> warnings;
  std::vector<std::filesystem::path> written;  // each file asked for, when it was written

  bool FoundProblems() const { return !unreadable.empty() || !damaged.empty(); }
};

// Reads the journals, takes the runs the request covers and writes the
// files it asks for, all whole or none, never over or among the journals
// read.
[[nodiscard]] ReportOutcome MakeReport(const ReportRequest& request);

// "итоги.csv" gives "итоги-вопросы.csv": always .csv, so that no reader
// of journals takes it for one, whatever the runs' file is called.
std::filesystem::path QuestionsFileOf(const std::filesystem::path& runs);

// Why a report may not be written at target, in Russian; nothing when it
// may. Never onto a journal file read nor into a folder read (however the
// path leads there, links included), and never under a name that a
// reader takes for a journal (*.jsonl).
std::optional<std::string> TargetProblem(const std::filesystem::path& target, const journal::JournalsRead& read);

}  // namespace quiz::report
