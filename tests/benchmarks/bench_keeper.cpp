// SPDX-License-Identifier: GPL-3.0-or-later
// The keeper as the benchmark starts it: the installed keeper's code, but it
// takes the benchmark's own test files as protected and keeps no record, so
// that what is timed is the protocol and the process, not the disk.
#include "files/answer_key_file.h"
#include "files/question_text_file.h"
#include "keeper/keeper_main.h"

int main() {
  return quiz::keeper::RunKeeper({}, [](const std::filesystem::path& key) {
    quiz::keeper::ProtectedTest test;
    test.isProtected = true;
    test.keyPath = key;
    test.key = quiz::files::ReadKey(key);
    test.textBytes = quiz::files::ReadTextFileBytes(key.parent_path(), key);
    return test;
  });
}
