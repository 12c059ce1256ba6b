// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A test as a document to print: Word's .docx or OpenDocument's .odt in the
// word processor's layout (authoring/word_layout.h), the questions numbered
// with their options "а)".."г)" and the key "Ответы" on a page of its own at
// the end, so that the first pages are the students' paper version and the
// last stays with the teacher. A4, a serif font of 12 points, a question's
// paragraphs kept on one page.
//
// The XML is small, fixed and written here; the archive is libzip's. `make`
// of the document gives the same pair back.

#include <optional>
#include <span>
#include <string>

#include "authoring/question.h"

namespace quiz::authoring {

enum class DocumentFormat { Docx, Odt };

struct DocumentWritten {
  std::string bytes;           // the document; empty when refused
  std::optional<int> refused;  // 1-based number of the first question the layout cannot hold
  std::string why;             // what in it
};

DocumentWritten WriteDocument(std::span<const Question> questions, DocumentFormat format);

}  // namespace quiz::authoring
