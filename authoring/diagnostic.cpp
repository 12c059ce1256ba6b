// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/diagnostic.h"

#include <algorithm>

#include "files/printable_text.h"

namespace quiz::authoring {

std::string Format(const Diagnostic& diagnostic) {
  std::string text = files::PrintableText(diagnostic.file);
  if (diagnostic.line > 0) {
    text += ':';
    text += std::to_string(diagnostic.line);
  }
  text += ": ";
  if (diagnostic.severity == Severity::Warning) text += "предупреждение: ";
  return text + diagnostic.message;
}

bool HasErrors(std::span<const Diagnostic> diagnostics) {
  return std::ranges::any_of(diagnostics, [](const Diagnostic& d) { return d.severity == Severity::Error; });
}

}  // namespace quiz::authoring
