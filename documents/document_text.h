// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The text of a word processor's document as its reader shows it: its
// body's paragraphs in order, each a line, and the little a word processor
// shows beyond plain text: the labels its automatic numbering shows, which
// text is bold, underlined or highlighted, the cells of a table's rows, and
// where pictures, charts, shapes and equations stand, which are no text.
//
// Everything beside the text is kept sparse and by line, so that a document
// of many short paragraphs costs little more than its text.
//
// How documents carry an error: a document that cannot be read at all is
// refused, its text empty and one DocumentProblem in `problems` saying why
// in Russian; what is read with something left out (a text box) adds a
// warning that names its paragraph. Within the readers a refusal is thrown
// as DocumentRefused (documents/document_archive.h) and caught where the
// whole document is read; nothing else is thrown but std::bad_alloc. A write
// returns its bytes or, empty, the reason it failed (documents/document_writer.h).
// The layer knows nothing of files' names or of tests: its caller names the
// file and makes questions of the paragraphs.

#include <cstdint>
#include <string>
#include <vector>

namespace quiz::documents {

// A label automatic numbering put at a line's start, as the text shows it.
struct AutoLabel {
  enum class Kind : std::uint8_t { Number, Letter };
  int line = 0;  // 1-based
  Kind kind = Kind::Number;
  bool latin = false;      // a letter's alphabet: Latin a, b, c or Cyrillic а, б, в
  int value = 0;           // 1 for "1." or "а)"
  std::uint32_t size = 0;  // bytes of the line the label and its tab or blank take
};

// Formatting that marks text, as a teacher marks the right option.
enum Emphasis : std::uint8_t { kBold = 1, kUnderlined = 2, kHighlighted = 4 };

// From `offset` of `line` on to the next change, the text has `emphasis`;
// a line starts without any.
struct EmphasisChange {
  int line = 0;
  std::uint32_t offset = 0;  // in bytes of the line's UTF-8
  std::uint8_t emphasis = 0;
};

// One row of a table with two cells or more: its lines, and those of its
// last cell.
struct TableRow {
  int firstLine = 0, lastLine = 0;
  int lastCellFirstLine = 0;
};

// What is shown but is no text, where it stands.
struct DocumentObject {
  enum class Kind : std::uint8_t { Picture, Chart, Drawing, Equation };
  int line = 0;
  Kind kind = Kind::Picture;
};

// A refusal of the whole document, or a warning about one of its paragraphs.
struct DocumentProblem {
  bool refusal = false;
  int paragraph = 0;  // 1-based; 0 for a refusal, which concerns no paragraph
  std::string message;
};

struct DocumentText {
  std::string text;                       // UTF-8 lines joined by LF
  std::vector<int> continuedLines;        // lines that a line break started inside a paragraph, ascending
  std::vector<AutoLabel> labels;          // ascending by line
  std::vector<EmphasisChange> emphasis;   // ascending by line, then offset
  std::vector<TableRow> rows;             // ascending
  std::vector<DocumentObject> objects;    // ascending by line
  std::vector<DocumentProblem> problems;  // one refusal, or warnings by paragraph

  // The 1-based paragraph a 1-based line belongs to.
  int ParagraphOf(int line) const;
};

// "рисунок", "диаграмма", "фигура", "формула"
const char* ObjectName(DocumentObject::Kind kind);

}  // namespace quiz::documents
