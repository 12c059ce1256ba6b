// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A problem found in a teacher's file, reported the way compilers and
// linters report them, "FILE:LINE: message", so that an editor can jump to
// it. Messages are UTF-8, for the terminal.

#include <span>
#include <string>

namespace quiz::authoring {

enum class Severity { Error, Warning };

struct Diagnostic {
  Severity severity = Severity::Error;
  std::string file;
  int line = 0;  // 0 where no line applies
  std::string message;
};

// "FILE:LINE: message", "FILE: message", or with "предупреждение: " before
// the message of a warning.
std::string Format(const Diagnostic& diagnostic);

bool HasErrors(std::span<const Diagnostic> diagnostics);

}  // namespace quiz::authoring
