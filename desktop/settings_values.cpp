// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/settings_values.h"

#include <QFile>
#include <QSettings>
#include <optional>

#include "desktop/text_codec.h"
#include "files/settings_files.h"

namespace quiz::desktop {

namespace {

// The text after "name=" in the section of `key` ("section/name") of the
// file at `path`, as typed, from the last line that sets it, as the toolkit
// takes the last; nothing when no line sets it.
std::optional<QString> TypedValue(const QString& path, const QString& key) {
  const qsizetype slash = key.indexOf(u'/');
  const QString section = slash < 0 ? QStringLiteral("General") : key.left(slash);
  const QString name = key.mid(slash + 1);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  std::optional<QString> typed;
  QString current = QStringLiteral("General");
  for (const QByteArray& bytes : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(bytes).trimmed();
    const qsizetype equals = line.indexOf(u'=');
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      current = line.mid(1, line.size() - 2);
    } else if (current == section && equals > 0 && line.left(equals).trimmed() == name) {
      typed = line.mid(equals + 1).trimmed();
    }
  }
  return typed;
}

// Whether `typed` has a backslash the toolkit would not have written there.
bool HasBackslashOfItsOwn(const QString& typed) {
  for (qsizetype i = 0; i < typed.size(); ++i) {
    if (typed[i] != u'\\') continue;
    if (i + 1 == typed.size() || (typed[i + 1] != u'\\' && typed[i + 1] != u'"')) return true;
    ++i;
  }
  return false;
}

QString Unquoted(const QString& typed) {
  const bool quoted = typed.size() >= 2 && typed.startsWith(u'"') && typed.endsWith(u'"');
  return quoted ? typed.mid(1, typed.size() - 2) : typed;
}

}  // namespace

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

QString SettingFolder(const QString& key) {
  for (const QString& path : SettingsFilePaths()) {
    const QSettings file(path, QSettings::IniFormat);
    if (!file.contains(key)) continue;
    const std::optional<QString> typed = TypedValue(path, key);
    if (typed && HasBackslashOfItsOwn(*typed)) return Unquoted(*typed);
    return file.value(key).toString();
  }
  return {};
}

}  // namespace quiz::desktop
