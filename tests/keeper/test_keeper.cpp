// SPDX-License-Identifier: GPL-3.0-or-later
// The keeper with its places in a folder the tests name, as the process
// tests start it; the installed keeper takes no argument.
#include <string>

#include "keeper/keeper_main.h"

int main(int argc, char** argv) {
  const std::string places = argc > 1 ? argv[1] : QUIZ_TEST_KEEPER_PLACES;
  return quiz::keeper::RunKeeper({places + "/spool", places + "/journal", places + "/training-exam.conf", "1.0.0"});
}
