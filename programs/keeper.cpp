// SPDX-License-Identifier: GPL-3.0-or-later
// The keeper of protected tests, installed setgid to the lab's group.
#include "keeper/keeper_main.h"

int main() {
  return quiz::keeper::RunKeeper({QUIZ_KEEPER_SPOOL, QUIZ_KEEPER_JOURNAL, QUIZ_SYSTEM_SETTINGS, QUIZ_VERSION});
}
