// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A test as a document to print: Word's .docx or OpenDocument's .odt in the
// word processor's layout (authoring/word_layout.h), the questions numbered
// with their options "а)".."г)" and the key "Ответы" on a page of its own at
// the end, so that the first pages are the students' paper version and the
// last stays with the teacher; the first opens with the test's name and the
// lines a student fills in. A question's paragraphs are kept on one page.
// `make` of the document gives the same pair back.

#include <optional>
#include <span>
#include <string>

#include "authoring/diagnostic.h"
#include "authoring/question.h"
#include "documents/document_writer.h"

namespace quiz::authoring {

using documents::DocumentFormat;

struct DocumentWritten {
  std::string bytes;  // the document; empty when refused
  // The first question the layout cannot hold and what in it; or, with no
  // question, why the document could not be made.
  std::optional<Refusal> refused;
};

// `title` (UTF-8), the test's name, opens the heading of the paper version
// (PaperHeading), which `make` skips.
[[nodiscard]] DocumentWritten WriteDocument(std::span<const Question> questions, DocumentFormat format,
                                            std::string_view title);

}  // namespace quiz::authoring
