// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs quiztool in the test's own process, as the command line would,
// catching what it prints.

#include <sstream>
#include <string>
#include <vector>

#include "quiztool/command_line.h"

namespace quiz::testing {

struct Outcome {
  int code;
  std::string out, err;
};

inline Outcome Quiztool(std::vector<std::string> arguments) {
  std::ostringstream out, err;
  const int code = tool::RunQuiztool(arguments, out, err);
  return {code, out.str(), err.str()};
}

}  // namespace quiz::testing
