// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/document_export.h"

#include <vector>

#include "authoring/word_layout.h"

namespace quiz::authoring {
namespace {

// The layout's paragraphs as a printed paper wants them: a gap above each
// question, its paragraphs on one page, the key on a page of its own.
std::vector<documents::WrittenParagraph> PaperOf(WordLayoutWritten& layout, std::string_view title) {
  std::vector<documents::WrittenParagraph> paper;
  for (std::string& line : PaperHeading(title)) paper.push_back({.text = std::move(line), .keepWithNext = true});
  bool questionStarts = true;
  for (std::size_t i = 0; i < layout.paragraphs.size(); ++i) {
    paper.push_back({.text = std::move(layout.paragraphs[i]),
                     .keepWithNext = layout.keepWithNext[i],
                     .spaceBefore = questionStarts && i < layout.keyHeading,
                     .pageBreakBefore = i == layout.keyHeading});
    questionStarts = !layout.keepWithNext[i];
  }
  return paper;
}

}  // namespace

DocumentWritten WriteDocument(std::span<const Question> questions, DocumentFormat format, std::string_view title) {
  DocumentWritten written;
  WordLayoutWritten layout = WriteWordLayout(questions);
  if (layout.refused) {
    written.refused = std::move(layout.refused);
    return written;
  }
  documents::DocumentBytes document = documents::WriteDocument(PaperOf(layout, title), format);
  if (!document.Ok()) {
    written.refused = Refusal{0, 0, std::move(document.refusal)};
    return written;
  }
  written.bytes = std::move(document.bytes);
  return written;
}

}  // namespace quiz::authoring
