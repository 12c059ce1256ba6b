// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/open_source.h"

#include <algorithm>
#include <cctype>

#include "authoring/check.h"
#include "authoring/gift_writer.h"
#include "authoring/source_file.h"
#include "authoring/test_export.h"

namespace quiz::authoring {
namespace {

namespace fs = std::filesystem;

// A test is told by its name, as the student programs open it: whatever
// follows the name's last dot, in any case.
bool NamesKey(const fs::path& path) {
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  // A name without a dot is no test; one that is only ".key" is, since its dot at 0 leaves "key",
  // while "unit.key.txt" gives "txt" and is read as a source.
  if (dot == std::string::npos) return false;
  std::string suffix = name.substr(dot + 1);
  // The unsigned char matters: tolower is undefined for a negative char, which a byte of a
  // Cyrillic name can be.
  std::ranges::transform(suffix, suffix.begin(), [](unsigned char c) { return std::tolower(c); });
  return suffix == "key";
}

// The caller's `problems` grows only when the test cannot be read; once it is read, what reading
// and checking found travels in the result, and errors from CheckTest do not stop it from opening.
std::optional<OpenedSource> OpenKey(const fs::path& path, std::vector<Diagnostic>& problems) {
  std::vector<Diagnostic> found;
  const std::optional<LoadedTest> test = ReadTest(path, found);
  if (!test) {
    problems.insert(problems.end(), found.begin(), found.end());
    return std::nullopt;
  }
  const std::vector<Diagnostic> checked = CheckTest(*test);
  found.insert(found.end(), checked.begin(), checked.end());
  OpenedSource opened;
  opened.kind = SourceKind::Key;
  opened.read.questions = QuestionsOfTest(*test);
  // Written from the very questions listed, so that the text shown and the list agree.
  opened.utf8 = WriteGift(opened.read.questions);
  opened.read.problems = std::move(found);
  return opened;
}

// A document is made into a test from the file itself, never from the
// text shown, so that what is saved is what Word shows; its questions come
// from the same reading as its text.
void ReadDocumentQuestions(const fs::path& path, QuestionsRead questions, OpenedSource& opened) {
  // Copied before MakeTest takes `questions` by move below; after that they could no longer be
  // relied on.
  opened.read.questions = questions.questions;
  opened.read.numbers = questions.numbers;
  MadeTest made = MakeTest(std::move(questions), KeyPathBeside(path), path);
  // Replaces the problems OpenSource stored from the reading, so this must run after that
  // assignment.
  opened.read.problems = std::move(made.problems);
}

}  // namespace

std::optional<OpenedSource> OpenSource(const fs::path& path, std::vector<Diagnostic>& problems) {
  std::optional<OpenedSource> opened;
  if (NamesKey(path)) {
    opened = OpenKey(path, problems);
  } else {
    QuestionsRead documentQuestions;
    SourceText text = ReadSourceText(path, {}, &documentQuestions);
    if (!text.utf8) {
      problems.insert(problems.end(), text.problems.begin(), text.problems.end());
      return std::nullopt;
    }
    opened.emplace();
    opened->kind = text.document ? SourceKind::Document : SourceKind::TextSource;
    opened->utf8 = std::move(*text.utf8);
    opened->form = text.form;
    opened->continuedLines = std::move(text.continuedLines);
    opened->read.problems = std::move(text.problems);
    if (text.document) ReadDocumentQuestions(path, std::move(documentQuestions), *opened);
  }
  // Only an opened source is filtered: the reasons for a failure reach the caller with their
  // notes.
  if (opened) DropNotes(opened->read.problems);
  return opened;
}

// Only the last extension is replaced: "unit.1.txt" gives "unit.1.key", and "unit" gives
// "unit.key".
fs::path KeyPathBeside(const fs::path& source) { return fs::path(source).replace_extension(".key"); }

QuestionsRead QuestionsToMake(SourceKind kind, const fs::path& path, std::string editedUtf8) {
  // The edited text is ignored here; a Key takes the other path, its text being GIFT.
  if (kind == SourceKind::Document) return ReadSourceFile(path, {});
  return ReadQuestionsOfText(std::move(editedUtf8), path.string(), std::nullopt);
}

QuestionsRead CheckAsMake(std::string utf8, const fs::path& source, const fs::path& key) {
  QuestionsRead read = ReadQuestionsOfText(std::move(utf8), source.string(), std::nullopt);
  QuestionsRead result;
  // Questions and numbers are copied out before the move into MakeTest, whose problems alone are
  // returned.
  result.questions = read.questions;
  result.numbers = read.numbers;
  MadeTest made = MakeTest(std::move(read), key, source);
  DropNotes(made.problems);
  result.problems = std::move(made.problems);
  return result;
}

void DropNotes(std::vector<Diagnostic>& problems) {
  std::erase_if(problems, [](const Diagnostic& d) { return d.severity == Severity::Note; });
}

}  // namespace quiz::authoring
