// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A problem found in a teacher's file, reported the way compilers and
// linters report them, "FILE:LINE: message", so that an editor can jump to
// it. Messages are UTF-8, for the terminal.
//
// How authoring carries an error: a problem in a teacher's file is a
// Diagnostic, added to a list, never thrown, so that one run reports every
// problem and not just the first. A step that may fail returns its result
// as std::optional (empty when it failed) and adds why to the list it is
// given; a step without a list returns the Diagnostic, or nothing when it
// succeeded. A step that knows no file name (decoding bytes, writing a
// format) says "refused, and why" in one shape: a result whose `refused` is
// a Refusal, the line and the question it points at and the words, for its
// caller to make a Diagnostic of (DiagnosticOf). An error of the layers
// below (a QuizError) is caught where the call is made and becomes a
// Diagnostic with the Russian text its kind calls for (MessageOf,
// authoring/messages.h); an errno becomes words by files::RussianErrorText.
// A function whose result says whether it worked is [[nodiscard]].

#include <span>
#include <string>

namespace quiz::authoring {

// A note says how something was read, where nothing is wrong with it
// (the encoding a source was told to be in); it is shown only when asked.
enum class Severity { Error, Warning, Note };

struct Diagnostic {
  Severity severity = Severity::Error;
  std::string file;
  int line = 0;  // 0 where no line applies
  std::string message;
  int question = 0;           // the question it concerns, 0 for none
  bool inParagraphs = false;  // line counts a document's paragraphs, not a text's lines
  // GIFT's and Aiken's line alone places a problem, and their messages read
  // as teachers have always seen them: the question is for the window's column.
  bool formatNamesQuestion = true;
};

// Why a step that knows no file name refused (or what it found wrong): a
// Diagnostic without its file and severity.
struct Refusal {
  int line = 0;      // 1-based; 0 for the whole text, or where no line applies
  int question = 0;  // 1-based; 0 for none
  std::string why;
  friend bool operator==(const Refusal&, const Refusal&) = default;
};

// The refusal as an error (or a warning) in `file`.
Diagnostic DiagnosticOf(const std::string& file, Refusal refusal, Severity severity = Severity::Error);

// "FILE:LINE: message", "FILE: message", or with "предупреждение: " before
// the message of a warning; the file's name as files::PrintableText gives it, so
// that no name can split the line or turn it around. A question adds "вопрос M: "
// before the message; in a document, "FILE: абзац N (вопрос M): message"
// (unless formatNamesQuestion is false).
std::string Format(const Diagnostic& diagnostic);

[[nodiscard]] bool HasErrors(std::span<const Diagnostic> diagnostics);

}  // namespace quiz::authoring
