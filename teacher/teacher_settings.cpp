// SPDX-License-Identifier: GPL-3.0-or-later
#include "teacher/teacher_settings.h"

#include <QSettings>

#include "desktop/settings_values.h"
#include "desktop/text_codec.h"
#include "journal/journal_file.h"

namespace quiz::teacher {

using desktop::SettingFolder;
using desktop::SettingValue;
using desktop::TextFromPath;

// The Remember functions all store their values through here. Each call opens the first of
// SettingsFilePaths() afresh, so that list must hold at least one path.
void SetUserSetting(const QString& key, const QVariant& value) {
  // QSettings writes the file anew beside it and renames it into place.
  QSettings file(desktop::SettingsFilePaths().front(), QSettings::IniFormat);
  file.setValue(key, value);
  // Writes the value out now and takes in what other programs have changed in the file meanwhile.
  file.sync();
}

QString JournalFolderSetting() {
  const QString chosen = SettingFolder(QStringLiteral("teacher/journalFolder"));
  // An empty answer counts as no choice and passes the search on to the next place.
  if (!chosen.isEmpty()) return chosen;
  const QString lab = SettingFolder(QStringLiteral("journal/folder"));
  if (!lab.isEmpty()) return lab;
  return TextFromPath(journal::LocalJournalFolder());
}

void RememberJournalFolder(const QString& folder) { SetUserSetting(QStringLiteral("teacher/journalFolder"), folder); }

QString TestsFolderSetting() { return SettingFolder(QStringLiteral("teacher/testsFolder")); }

void RememberTestsFolder(const QString& folder) { SetUserSetting(QStringLiteral("teacher/testsFolder"), folder); }

QStringList RecentFiles() { return SettingValue(QStringLiteral("teacher/recentFiles")).toStringList(); }

void RememberRecentFile(const QString& path) {
  QStringList files = RecentFiles();
  // Removed before it is prepended: the other way round, removeAll would take the new entry out
  // too. With A, B, C stored, opening C gives C, A, B.
  files.removeAll(path);
  files.prepend(path);
  // An eleventh path pushes out the oldest; a shorter list is kept whole.
  SetUserSetting(QStringLiteral("teacher/recentFiles"), files.mid(0, kRecentFiles));
}

}  // namespace quiz::teacher
