// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// LibreOffice headless for the tests of documents: converting files in a
// test's folder, and reading what poppler says of a PDF. A test that needs
// a program not installed is skipped, saying which package has it.
// QUIZ_PROCESS_GROUP names tools/process-group.sh.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/command_output.h"
#include "tests/support/temp_folder.h"

namespace quiz::testing {

inline bool Installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace quiz::testing

#define SKIP_WITHOUT(program, package)                                   \
  if (!quiz::testing::Installed(program)) {                              \
    GTEST_SKIP() << program << " is not installed (Debian's " << package \
                 << "; tools/install-packages.sh test installs it)";     \
  }

namespace quiz::testing {

// Converts files in the folder with one LibreOffice, its profile kept in
// the folder so that runs at once do not share one; false when it fails or
// takes more than five minutes, which a loaded machine can take, ended then
// with all it started (tools/process-group.sh).
inline bool Convert(const TempFolder& folder, const std::string& format, const std::vector<std::string>& names) {
  std::string command = "cd '" + folder.Path().string() +
                        "' && '" QUIZ_PROCESS_GROUP "' 300 soffice -env:UserInstallation=file://" +
                        (folder / "profile").string() + " --headless --convert-to " + format;
  for (const std::string& name : names) command += " '" + name + "'";
  command += " >convert.log 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace quiz::testing
