// SPDX-License-Identifier: GPL-3.0-or-later
#include "teacher/teacher_settings.h"

#include <QSettings>

#include "files/settings_files.h"
#include "journal/journal_file.h"
#include "teacher/unicode_text.h"

namespace quiz::teacher {

// Looks settings up through a list of files and writes them to the first of these alone. As a
// lookup stops at the first file that has the key, a value written there hides those of the later
// files. The journal folder and the recent files are kept through these two calls.
QVariant SettingValue(const QString& key, const QVariant& otherwise) {
  for (const std::filesystem::path& path : files::SettingsFilePaths()) {
    const QSettings file(TextFromPath(path), QSettings::IniFormat);
    if (file.contains(key)) return file.value(key);
  }
  return otherwise;
}

void SetUserSetting(const QString& key, const QVariant& value) {
  // QSettings writes the file anew beside it and renames it into place.
  QSettings file(TextFromPath(files::SettingsFilePaths().front()), QSettings::IniFormat);
  file.setValue(key, value);
  file.sync();
}

QString JournalFolderSetting() {
  const QString chosen = SettingValue(QStringLiteral("teacher/journalFolder")).toString();
  // A key that is there but empty counts as no choice, and the next source is asked.
  if (!chosen.isEmpty()) return chosen;
  const QString lab = SettingValue(QStringLiteral("journal/folder")).toString();
  if (!lab.isEmpty()) return lab;
  return TextFromPath(journal::LocalJournalFolder());
}

void RememberJournalFolder(const QString& folder) { SetUserSetting(QStringLiteral("teacher/journalFolder"), folder); }

QStringList RecentFiles() { return SettingValue(QStringLiteral("teacher/recentFiles")).toStringList(); }

void RememberRecentFile(const QString& path) {
  QStringList files = RecentFiles();
  // Taken out before it is put in front, so that no file stands twice: opening b with a, b, c
  // listed gives b, a, c.
  files.removeAll(path);
  files.prepend(path);
  SetUserSetting(QStringLiteral("teacher/recentFiles"), files.mid(0, kRecentFiles));
}

}  // namespace quiz::teacher
