// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a shell command prints on its standard output, for the tests that
// read another program's verdict (pdftotext, a script).

#include <cstdio>
#include <string>

namespace quiz::testing {

inline std::string Output(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  ::pclose(pipe);
  return output;
}

}  // namespace quiz::testing
