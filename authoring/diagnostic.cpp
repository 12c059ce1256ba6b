// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/diagnostic.h"

#include <algorithm>

#include "files/printable_text.h"

namespace quiz::authoring {

// Turns a refusal into a diagnostic by adding the file and severity, and a diagnostic into the
// line of text shown for it.
Diagnostic DiagnosticOf(const std::string& file, Refusal refusal, Severity severity) {
  Diagnostic diagnostic{severity, file, refusal.line, std::move(refusal.why)};
  diagnostic.question = refusal.question;
  return diagnostic;
}

std::string Format(const Diagnostic& diagnostic) {
  std::string text = files::PrintableText(diagnostic.file);
  const std::string question = std::to_string(diagnostic.question);
  // Without a line number there is no paragraph to name, so such a diagnostic takes the plain form
  // even in a document.
  const bool paragraph = diagnostic.inParagraphs && diagnostic.line > 0;
  const bool namesQuestion = diagnostic.formatNamesQuestion && diagnostic.question > 0;
  if (paragraph) {
    text += ": абзац " + std::to_string(diagnostic.line);
    if (namesQuestion) text += " (вопрос " + question + ")";
  } else if (diagnostic.line > 0) {
    text += ':';
    text += std::to_string(diagnostic.line);
  }
  text += ": ";
  if (diagnostic.severity == Severity::Warning) text += "предупреждение: ";
  if (!paragraph && namesQuestion) text += "вопрос " + question + ": ";
  return text + diagnostic.message;
}

// Warnings and notes do not count, and an empty list has no errors.
bool HasErrors(std::span<const Diagnostic> diagnostics) {
  return std::ranges::any_of(diagnostics, [](const Diagnostic& d) { return d.severity == Severity::Error; });
}

}  // namespace quiz::authoring
