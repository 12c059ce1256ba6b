// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The teacher's tool on the command line: make a test from a source, check a
// test, export it back, and report a class's results. This layer only reads
// the command line and prints: what each command does is a call into the
// authoring and report libraries, which the teacher's window calls too.
//
// Messages are Russian and UTF-8; diagnostics go to `err` as
// "FILE:LINE: message". The result is the exit code: 0 done, 1 problems
// found or refused, 2 wrong usage (the message names what was wrong).

#include <ostream>
#include <span>
#include <string>

namespace quiz::tool {

// arguments are the command line after the program's name.
int RunQuiztool(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

// The whole program: standard streams held open, every write to them
// checked (a failed one is exit 1 with a message), then RunQuiztool.
int QuiztoolMain(int argc, char** argv);

}  // namespace quiz::tool
