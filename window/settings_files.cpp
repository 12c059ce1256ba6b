// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/settings_files.h"

#include "desktop/settings_values.h"
#include "desktop/text_codec.h"

namespace quiz::window {

using desktop::PathFromText;
using desktop::SettingFolder;
using desktop::SettingValue;

// The command line wins even with an empty folder: sharedFolder then stays unset, whatever the
// settings files name, and the run journal falls back to the local folder.
JournalSettings JournalSettingsOf(const CommandLine& line) {
  JournalSettings journal;
  const QString folder = line.journalFolder.value_or(SettingFolder(QStringLiteral("journal/folder")));
  if (!folder.isEmpty()) journal.sharedFolder = PathFromText(folder);
  // Either source can turn the question on; neither can turn off the other's yes.
  journal.askName = line.askName || SettingValue(QStringLiteral("journal/askName"), false).toBool();
  journal.version = QUIZ_VERSION;
  return journal;
}

QString TestsFolderSetting() { return SettingFolder(QStringLiteral("tests/folder")); }

}  // namespace quiz::window
