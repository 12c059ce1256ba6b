// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the readers of .docx and .odt share: the document's text built
// paragraph by paragraph, and the labels of automatic numbering.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/document_archive.h"
#include "documents/document_text.h"

namespace quiz::documents {

class DocumentBuilder {
 public:
  // The text may grow only in step with the XML inflated for it: a few
  // bytes that stand for many (ODF's spaces, a list's label) cannot make
  // a small document hold much memory.
  explicit DocumentBuilder(const DocumentArchive& archive) : archive_(archive) {}

  int Line() const { return line_; }
  int Paragraph() const { return paragraph_; }

  // Text of the current paragraph, UTF-8, as the reader found it: no-break
  // spaces and hyphens become plain ones and soft hyphens go.
  void Append(std::string_view utf8, std::uint8_t emphasis);
  void AppendCode(char32_t code, std::uint8_t emphasis);
  // The label automatic numbering shows, then its tab or blank.
  void Label(std::string_view text, std::string_view followedBy, const AutoLabel* fact);
  void BreakLine();  // a line break inside the paragraph
  void EndParagraph();
  void DiscardParagraph();  // the current paragraph, as though it never was

  void Object(DocumentObject::Kind kind) { out_.objects.push_back({line_, kind}); }
  void TextBoxDropped();

  void StartRow() { rows_.push_back({line_, 0, 0}); }
  void StartCell();
  void EndRow();

  DocumentText Finish();

 private:
  struct OpenRow {
    int firstLine, cells, lastCellFirstLine;
  };
  void Emphasis(std::uint8_t emphasis);

  void Grown();
  [[noreturn]] void Crossed(const std::string& what) const;

  // What a paragraph and a document may hold: a test's paragraphs are
  // short and ten thousand questions take some 70,000; more is a document
  // made to cost its reader, refused as it streams by what it crossed.
  static constexpr int kMostBreaks = 1000, kMostTabs = 1000, kMostRuns = 10'000;
  static constexpr int kMostParagraphs = 200'000;
  static constexpr std::size_t kMostParagraphBytes = 4 << 20;
  static constexpr std::size_t kMostTextBytes = std::size_t{64} << 20;  // as much as a test's text file holds
  int breaks_ = 0, tabs_ = 0, runs_ = 0;                                // in the current paragraph

  const DocumentArchive& archive_;
  DocumentText out_;
  std::size_t lineStart_ = 0, paragraphStart_ = 0;
  int paragraphLine_ = 1;
  std::uint8_t emphasis_ = 0;  // of the text so far on this line
  int line_ = 1, paragraph_ = 1;
  std::vector<OpenRow> rows_;
};

// How a number shows in a list.
enum class NumberStyle {
  None,
  Decimal,
  LatinSmall,
  LatinCapital,
  CyrillicSmall,
  CyrillicCapital,
  RomanSmall,
  RomanCapital
};

// The text of `value` in the style; Cyrillic letters as Word's and
// LibreOffice's Russian lists count them: а б в г д ..., then аа, аб or аа, бб.
std::string NumberText(int value, NumberStyle style, bool wordLetters);

// The fact of a label for the layout reader: a number or a letter, or none.
[[nodiscard]] bool LabelFact(NumberStyle style, int value, AutoLabel& fact);

// An attribute's whole number of at most nine digits and a sign, or `otherwise`.
int IntOf(const std::optional<std::string>& text, int otherwise);

// Whether an attribute of on/off sets it: absent, "true", "1", "on".
bool IsOn(const std::string* value);

}  // namespace quiz::documents
