// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings files both windows read (files/settings_files.h names them
// and their order), as the toolkit reads them. A setting is taken from the
// first file that has it, the user's first, so that a lab's system-wide file
// sets what a user's own does not.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace quiz::desktop {

// The files in the order they are read: $XDG_CONFIG_HOME (~/.config when
// unset), then each folder of $XDG_CONFIG_DIRS (/etc/xdg when unset); a
// relative folder in either is ignored, as the XDG rules say.
QStringList SettingsFilePaths();

// The value of `key` ("journal/folder") in the first file that has it.
QVariant SettingValue(const QString& key, const QVariant& otherwise = {});

// The folder of `key` ("journal/folder") in the first file that has it, or
// empty. A Windows lab types a folder as Windows writes it, in Notepad:
// "folder=\\server\share\journal", which the toolkit, taking every backslash
// for an escape, would read as "\serverhareournal", losing the records it
// was meant for. The toolkit writes a backslash only doubled or before a
// quote, and a folder has no control characters for its other escapes to
// stand for: a value with any other backslash is taken as typed (its
// quotes, if any, taken off), the rest as the toolkit reads it.
QString SettingFolder(const QString& key);

}  // namespace quiz::desktop
