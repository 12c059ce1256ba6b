// SPDX-License-Identifier: GPL-3.0-or-later
// make, check and export: a test from a source, checked, and back.

#include <vector>

#include "authoring/check.h"
#include "authoring/russian_plural.h"
#include "authoring/test_export.h"
#include "engine/short_text.h"
#include "files/printable_text.h"
#include "quiztool/commands.h"

namespace quiz::tool {
namespace {

namespace fs = std::filesystem;
using authoring::Counted;
using authoring::Diagnostic;
using authoring::kQuestionWords;

std::string Named(const fs::path& file) { return files::PrintableText(file.string()); }

int Refuse(std::ostream& err, const fs::path& file, std::string_view message) {
  err << Named(file) << ": " << message << '\n';
  return 1;
}

// The caller must have tested that there is a failure, as the optional is dereferenced here. Its
// diagnostic goes to Print as a span of one, so it takes the same form as a list of problems.
int Failed(const std::optional<Diagnostic>& failure, std::ostream& err) {
  Print({&*failure, 1}, err);
  return 1;
}

// Reads and checks a test, printing every problem; the test when it has no error.
std::optional<authoring::LoadedTest> ReadCheckedTest(const fs::path& key, std::ostream& err) {
  std::vector<Diagnostic> problems;
  std::optional<authoring::LoadedTest> test = authoring::ReadTest(key, problems);
  // CheckTest needs a test that could be read; without one, only the problems ReadTest found are
  // printed.
  if (test) {
    const std::vector<Diagnostic> found = authoring::CheckTest(*test);
    problems.insert(problems.end(), found.begin(), found.end());
  }
  Print(problems, err);
  // Tested after printing, so the problems that refuse a test are shown, and so are those of a
  // test that passes with no error among them.
  if (authoring::HasErrors(problems)) return std::nullopt;
  return test;
}

}  // namespace

void Print(std::span<const Diagnostic> problems, std::ostream& err) {
  for (const Diagnostic& problem : problems) err << authoring::Format(problem) << '\n';
}

int Make(const fs::path& source, const fs::path& key, const authoring::SourceOptions& options, bool verbose,
         std::ostream& out, std::ostream& err) {
  authoring::MadeTest made = authoring::MakeTest(authoring::ReadSourceFile(source, options), key, source);
  // Notes are dropped before printing unless asked for; problems of other severities stay.
  if (!verbose)
    std::erase_if(made.problems, [](const Diagnostic& d) { return d.severity == authoring::Severity::Note; });
  Print(made.problems, err);
  if (!made.pair) return 1;
  // Reached only with a pair made. The count is printed after saving succeeds, so a failed save
  // leaves nothing on out.
  if (const auto failure = authoring::SavePair(*made.pair, key, source)) return Failed(failure, err);
  out << Named(key) << ": " << Counted(made.questionCount, kQuestionWords) << "\n";
  return 0;
}

int Check(const fs::path& key, std::ostream& out, std::ostream& err) {
  const std::optional<authoring::LoadedTest> test = ReadCheckedTest(key, err);
  if (!test) return 1;
  out << Named(key) << ": " << Counted(test->records.size() / ShortText::kSlotSize, kQuestionWords) << ", ошибок нет\n";
  out << Named(key) << ": " << WhoMayRead(key) << "\n";
  return 0;
}

int Export(const fs::path& key, const std::optional<fs::path>& target, ExportFormat format, std::ostream& out,
           std::ostream& err) {
  std::optional<authoring::LoadedTest> test = ReadCheckedTest(key, err);
  if (!test) return Refuse(err, key, "тест не выгружен: сначала исправьте ошибки");
  // Counted now, as the test is let go before the last line needs the number. The records are
  // slots of one size, so three slots' worth gives 3.
  const auto count = static_cast<std::uint64_t>(test->records.size() / ShortText::kSlotSize);
  std::vector<authoring::Question> questions = authoring::QuestionsOfTest(*test);
  test.reset();  // the questions hold all of it now
  authoring::ExportedText written =
      authoring::ExportQuestions(questions, format, files::PrintableText(key.stem().string()));
  // Nothing below reads the questions, so they are let go before the text is written.
  questions = {};
  if (!written.text) return Refuse(err, key, written.refused->why);
  if (!target) {
    // The text alone goes to out, with no count after it, so redirected output holds just the
    // export.
    out << *written.text;
    return 0;
  }
  if (const auto failure = authoring::SaveExported(*written.text, *target, key)) return Failed(failure, err);
  out << Named(*target) << ": " << Counted(count, kQuestionWords) << "\n";
  return 0;
}

}  // namespace quiz::tool
