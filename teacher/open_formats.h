// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The files the teacher's window opens, each kind under one Russian name:
// the open dialog's filters and its column of types both give that name,
// so that a test reads "Тест" and not what the system's type database
// calls the same ending (a presentation, a C source).

#include <QFileIconProvider>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <span>

namespace quiz::teacher {

struct OpenFormat {
  QString name;
  QStringList suffixes;  // without the dot, in lower case
};

// Every kind of file the window reads, a test first.
std::span<const OpenFormat> OpenFormats();

// "Все тесты и источники (…)", then each format as "Name (*.a *.b)", then "Все файлы (*)".
QStringList OpenFilters();

// The format's name of a file by its ending, any case; empty for another file.
QString FormatNameOf(const QFileInfo& file);

// The file dialog's provider of types: the window's own name where the
// file is one it reads, "Папка" for a folder, the system's for any other.
class FormatNamingIconProvider : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override;
};

}  // namespace quiz::teacher
