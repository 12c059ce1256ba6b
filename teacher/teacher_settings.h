// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The teacher's window reads the settings files the student programs read
// (desktop/settings_values.h), the user's first, and keeps its own choices in
// their section `teacher` of the user's file: the journal folder chosen
// last, the tests' folder and the files opened lately.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace quiz::teacher {

// Sets `key` in the user's own file; the system's are not the user's to write.
void SetUserSetting(const QString& key, const QVariant& value);

// The journal folder: the one the teacher chose last, else the student
// programs' (journal/folder), else this computer's own journal.
QString JournalFolderSetting();
void RememberJournalFolder(const QString& folder);

// The folder of the tests, where the report finds their questions; empty
// when the teacher named none.
QString TestsFolderSetting();
void RememberTestsFolder(const QString& folder);

// The files opened lately, the latest first, at most kRecentFiles.
inline constexpr int kRecentFiles = 10;
QStringList RecentFiles();
void RememberRecentFile(const QString& path);

}  // namespace quiz::teacher
