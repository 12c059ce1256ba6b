// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/settings_files.h"

#include <QDir>
#include <QSettings>

#include "window/text_codec.h"

namespace quiz::window {

// Converts the paths the files layer finds and keeps their order, which SettingValue relies on for
// precedence.
QStringList SettingsFilePaths() {
  QStringList files;
  for (const std::filesystem::path& file : files::SettingsFilePaths()) files.push_back(TextFromPath(file));
  return files;
}

QVariant SettingValue(const QString& key, const QVariant& otherwise) {
  for (const QString& path : SettingsFilePaths()) {
    const QSettings file(path, QSettings::IniFormat);
    // Presence decides, not the value: a key set to nothing in an earlier file ends the search and
    // hides a later file's value.
    if (file.contains(key)) return file.value(key);
  }
  return otherwise;
}

JournalSettings JournalSettingsOf(const CommandLine& line) {
  JournalSettings journal;
  // An empty folder given on the command line still overrides the settings files; sharedFolder
  // then stays unset.
  const QString folder = line.journalFolder.value_or(SettingValue(QStringLiteral("journal/folder")).toString());
  if (!folder.isEmpty()) journal.sharedFolder = PathFromText(folder);
  // The command line can only turn asking on, not off.
  journal.askName = line.askName || SettingValue(QStringLiteral("journal/askName"), false).toBool();
  journal.version = QUIZ_VERSION;
  return journal;
}

QString TestsFolderSetting() { return SettingValue(QStringLiteral("tests/folder")).toString(); }

}  // namespace quiz::window
