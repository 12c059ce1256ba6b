// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the programs' settings files are, without the toolkit that reads
// them: training-exam/training-exam.conf in the user's configuration folder,
// then in each of the system's, the user's first, so that the student
// programs and the teacher's window read the same files.

#include <filesystem>
#include <vector>

namespace quiz::files {

inline constexpr char kSettingsFolderName[] = "training-exam";
inline constexpr char kSettingsFileName[] = "training-exam.conf";

// $XDG_CONFIG_HOME (~/.config when unset or not absolute), then each
// absolute folder of $XDG_CONFIG_DIRS (/etc/xdg when unset), as the XDG
// rules say.
std::vector<std::filesystem::path> SettingsFilePaths();

}  // namespace quiz::files
