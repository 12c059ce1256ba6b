// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A source as a text to edit: read with its encoding, byte-order mark and
// line ends noted, checked as `make` would read it at every change, and
// written back in the form it was read in. The teacher's window edits a
// source through these, so that what it shows and saves is what the tool
// reads.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "authoring/diagnostic.h"
#include "authoring/gift_reader.h"
#include "authoring/source_encoding.h"
#include "authoring/source_file.h"

namespace quiz::authoring {

enum class LineEnd { Lf, CrLf, Cr };

// How a source's bytes were written.
struct SourceForm {
  SourceEncoding encoding = SourceEncoding::Utf8;
  bool byteOrderMark = false;
  bool bigEndian = false;  // UTF-16 only
  LineEnd lineEnd = LineEnd::Lf;
  friend bool operator==(const SourceForm&, const SourceForm&) = default;
};

struct SourceText {
  std::optional<std::string> utf8;  // the text, lines ended by LF, no mark; none when unread
  SourceForm form;
  // Why it was not read, or the doubts on how it was read (never the notes).
  std::vector<Diagnostic> problems;
  // A word processor's document: its paragraphs as lines, to be shown, not
  // written back. A paragraph with line breaks takes more than one line.
  bool document = false;
  std::vector<int> continuedLines;  // lines that a line break started inside a paragraph, ascending

  // The line of the text where a diagnostic's line or paragraph starts; 0 for none.
  int LineOf(const Diagnostic& problem) const;
};

// The text of a source file as `make` reads it, without its byte-order
// mark and with LF line ends: the lines are those `make` counts. Of a
// document, the body's text as `make` reads it.
// A document's questions go to `documentQuestions` when it is given, from
// the one reading of the file.
[[nodiscard]] SourceText ReadSourceText(const std::filesystem::path& source, const SourceOptions& options,
                                        QuestionsRead* documentQuestions = nullptr);

// The text in its form, for writing back; a character the encoding cannot
// hold is an error naming its line.
struct FormedText {
  std::optional<std::string> bytes;
  std::optional<Refusal> refused;
};
[[nodiscard]] FormedText InForm(std::string_view utf8, const SourceForm& form);

// Writes the text back over its source, whole or not at all.
[[nodiscard]] std::optional<Diagnostic> SaveSourceText(std::string_view utf8, const SourceForm& form,
                                                       const std::filesystem::path& source);

}  // namespace quiz::authoring
