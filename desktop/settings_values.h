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

}  // namespace quiz::desktop
