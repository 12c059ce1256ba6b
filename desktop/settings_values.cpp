// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/settings_values.h"

#include <QSettings>

#include "desktop/text_codec.h"
#include "files/settings_files.h"

namespace quiz::desktop {

QStringList SettingsFilePaths() {
  QStringList files;
  for (const std::filesystem::path& file : files::SettingsFilePaths()) files.push_back(TextFromPath(file));
  return files;
}

QVariant SettingValue(const QString& key, const QVariant& otherwise) {
  for (const QString& path : SettingsFilePaths()) {
    const QSettings file(path, QSettings::IniFormat);
    if (file.contains(key)) return file.value(key);
  }
  return otherwise;
}

}  // namespace quiz::desktop
