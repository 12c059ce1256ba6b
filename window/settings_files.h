// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings files both programs read, and the one place their names are
// written down: README.md and the manual pages name the same files, and a
// widget test holds them to these names. A setting is taken from the first
// file that has it, the user's first, so that a lab's system-wide file sets
// what a user's own does not. Both windows read the values through
// desktop/settings_values.h.

#include <QString>

#include "files/settings_files.h"
#include "window/form_settings.h"
#include "window/program_window.h"

namespace quiz::window {

// training-exam/training-exam.conf, in the user's folder and in each of the
// system's: the files the teacher's window reads too.
using files::kSettingsFileName;
using files::kSettingsFolderName;

// The journal's place and manner: the command line first, then the settings
// files (journal/folder, journal/askName), else this computer's own folder.
JournalSettings JournalSettingsOf(const CommandLine& line);

// The folder where the lab keeps its tests (tests/folder), where the open
// dialog starts; empty when not set.
QString TestsFolderSetting();

}  // namespace quiz::window
