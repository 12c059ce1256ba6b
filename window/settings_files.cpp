// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/settings_files.h"

#include <QDir>
#include <QSettings>

#include "window/text_codec.h"

namespace quiz::window {
namespace {

// A folder of an XDG variable, or `otherwise` when unset or empty.
QStringList XdgFolders(const char* variable, const QString& otherwise) {
  const QString value = qEnvironmentVariable(variable);
  QStringList folders;
  for (const QString& folder : (value.isEmpty() ? otherwise : value).split(u':', Qt::SkipEmptyParts)) {
    if (QDir::isAbsolutePath(folder)) folders.push_back(folder);
  }
  return folders;
}

}  // namespace

QStringList SettingsFilePaths() {
  QStringList folders = XdgFolders("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
  if (folders.isEmpty()) folders.push_back(QDir::homePath() + QStringLiteral("/.config"));
  folders = folders.mid(0, 1) + XdgFolders("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
  QStringList files;
  for (const QString& folder : folders) {
    files.push_back(
        QDir(folder).filePath(QLatin1String(kSettingsFolderName) + u'/' + QLatin1String(kSettingsFileName)));
  }
  return files;
}

QVariant SettingValue(const QString& key, const QVariant& otherwise) {
  for (const QString& path : SettingsFilePaths()) {
    const QSettings file(path, QSettings::IniFormat);
    if (file.contains(key)) return file.value(key);
  }
  return otherwise;
}

JournalSettings JournalSettingsOf(const CommandLine& line) {
  JournalSettings journal;
  const QString folder = line.journalFolder.value_or(SettingValue(QStringLiteral("journal/folder")).toString());
  if (!folder.isEmpty()) journal.sharedFolder = PathFromText(folder);
  journal.askName = line.askName || SettingValue(QStringLiteral("journal/askName"), false).toBool();
  journal.version = QUIZ_VERSION;
  return journal;
}

QString TestsFolderSetting() { return SettingValue(QStringLiteral("tests/folder")).toString(); }

}  // namespace quiz::window
