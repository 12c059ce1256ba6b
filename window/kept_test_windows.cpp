// SPDX-License-Identifier: GPL-3.0-or-later
// Windows has no keeper yet (it would be a service with an access list):
// no test is kept there, and every test runs in the window, as readable as
// the folder's permissions let it be. A lab's exam/protected-only in the
// computer's settings file (C:\ProgramData, cmake/windows.cmake) is
// honoured all the same: the exam then refuses every test, none being kept.
#include "files/regular_file.h"
#include "window/kept_test.h"

namespace quiz::window {

std::optional<unsigned> InstalledKeeperGroup() { return std::nullopt; }

bool IsKeptTest(const std::filesystem::path& /*key*/, unsigned /*group*/) { return false; }

bool StudentCanRead(const std::filesystem::path& key) { return files::OpenRegularFileForReading(key).Ok(); }

}  // namespace quiz::window
