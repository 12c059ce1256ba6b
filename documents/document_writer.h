// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Paragraphs written as a document to print: Word's .docx or OpenDocument's
// .odt, A4, a serif font of 12 points, Russian. Each paragraph is plain text
// (a tab stays a tab, runs of blanks stay as typed) with the little a
// printed paper needs: kept on one page with the next, a gap above, a new
// page before.
//
// The XML is small, fixed and written here; the archive is libzip's. A
// failure of libzip is the writer's refusal with its reason, never thrown.

#include <span>
#include <string>

namespace quiz::documents {

enum class DocumentFormat { Docx, Odt };

struct WrittenParagraph {
  std::string text;  // UTF-8
  bool keepWithNext = false;
  bool spaceBefore = false;  // a blank line's height above it
  bool pageBreakBefore = false;
};

struct DocumentBytes {
  std::string bytes;    // the document; empty when it could not be made
  std::string refusal;  // why not, in Russian; empty when made
  bool Ok() const { return refusal.empty(); }
};

[[nodiscard]] DocumentBytes WriteDocument(std::span<const WrittenParagraph> paragraphs, DocumentFormat format);

}  // namespace quiz::documents
