// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The teacher's tool: make a test from GIFT, check a test, export it back to
// GIFT. Messages are Russian and UTF-8; diagnostics go to `err` as
// "FILE:LINE: message". The result is the exit code: 0 done, 1 problems
// found or refused, 2 wrong usage.

#include <ostream>
#include <span>
#include <string>

namespace quiz::authoring {

// arguments are the command line after the program's name.
int RunQuiztool(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

}  // namespace quiz::authoring
