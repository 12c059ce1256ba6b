// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a teacher's file is and what opening it for editing gives, for the
// teacher's window: a test (its key, told by the name ".key" as the student
// programs open it), a text source (GIFT, Aiken or the word processor's
// layout, in any of the encodings a source is read in) or a word
// processor's document (.docx, .docm, .odt, told by its bytes as `make`
// tells them). The window shows what this gives and decides nothing of
// reading itself.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "authoring/diagnostic.h"
#include "authoring/questions_read.h"
#include "authoring/source_text.h"

namespace quiz::authoring {

enum class SourceKind { TextSource, Document, Key };

struct OpenedSource {
  SourceKind kind = SourceKind::TextSource;
  // What is shown: a source's text (UTF-8, LF), a document's body text, a
  // test's questions written as GIFT.
  std::string utf8;
  SourceForm form;                  // a text source's, to write it back as it was
  std::vector<int> continuedLines;  // a document's lines that a line break started inside a paragraph
  // A test's and a document's questions and problems, notes left out. Of a
  // text source only the problems of reading it (its encoding's doubts):
  // its questions are those of the text as edited (CheckAsMake).
  QuestionsRead read;
};

// The file opened; nothing, with why first in `problems`, when it is not
// a regular file, cannot be read, or is refused (an old .doc, a page of
// HTML, an encoding not told for sure).
[[nodiscard]] std::optional<OpenedSource> OpenSource(const std::filesystem::path& path,
                                                     std::vector<Diagnostic>& problems);

// Where the pair of a source goes unless the teacher chooses: beside it,
// named as it is with ".key".
std::filesystem::path KeyPathBeside(const std::filesystem::path& source);

// The questions a source makes: a document's from the file itself (what a
// word processor shows is what is made), a text source's from the text as
// edited (UTF-8, LF); `path` names the source in the problems.
[[nodiscard]] QuestionsRead QuestionsToMake(SourceKind kind, const std::filesystem::path& path, std::string editedUtf8);

// A source's text (UTF-8, LF) checked as `make` of it into `key` would:
// the questions that read and every problem, notes left out.
[[nodiscard]] QuestionsRead CheckAsMake(std::string utf8, const std::filesystem::path& source,
                                        const std::filesystem::path& key);

// The problems without the notes, which the window does not show.
void DropNotes(std::vector<Diagnostic>& problems);

}  // namespace quiz::authoring
