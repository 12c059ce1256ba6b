// SPDX-License-Identifier: GPL-3.0-or-later
// quiztool: makes a test from a source, checks a test, exports it, reports results.
#include "quiztool/command_line.h"

int main(int argc, char** argv) { return quiz::tool::QuiztoolMain(argc, argv); }
