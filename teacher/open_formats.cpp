// SPDX-License-Identifier: GPL-3.0-or-later
#include "teacher/open_formats.h"

namespace quiz::teacher {
namespace {

// One table gives both the open dialog's filters and the names in its type column, so a row added
// here reaches both. Its order is the order of the filters, after the joint one built from every
// row's suffixes. A file's last suffix is looked up here, and the icon provider falls back to the
// toolkit's name when no row has it.
const OpenFormat kOpenFormats[] = {
    {QStringLiteral("Тест"), {QStringLiteral("key")}},
    {QStringLiteral("Текст теста GIFT"), {QStringLiteral("gift")}},
    {QStringLiteral("Текст теста"), {QStringLiteral("txt")}},  // Aiken, GIFT or as in a document
    {QStringLiteral("Документ Word"), {QStringLiteral("docx")}},
    {QStringLiteral("Документ Word с макросами"), {QStringLiteral("docm")}},
    {QStringLiteral("Документ OpenDocument"), {QStringLiteral("odt")}},
};

QString Patterns(const QStringList& suffixes) {
  QStringList patterns;
  for (const QString& suffix : suffixes) patterns.push_back(QStringLiteral("*.") + suffix);
  return patterns.join(u' ');
}

}  // namespace

// A view of the static table, not a copy.
std::span<const OpenFormat> OpenFormats() { return kOpenFormats; }

QStringList OpenFilters() {
  QStringList every;
  for (const OpenFormat& format : kOpenFormats) every += format.suffixes;
  QStringList filters = {QStringLiteral("Все тесты и источники (%1)").arg(Patterns(every))};
  for (const OpenFormat& format : kOpenFormats) {
    // Both values go in by one arg call, so a percent sign in a name is never taken for a
    // placeholder.
    filters.push_back(QStringLiteral("%1 (%2)").arg(format.name, Patterns(format.suffixes)));
  }
  filters.push_back(QStringLiteral("Все файлы (*)"));
  return filters;
}

QString FormatNameOf(const QFileInfo& file) {
  // Only what follows the last dot counts: "a.key.TXT" gives "txt". Lowered because contains
  // compares case exactly.
  const QString suffix = file.suffix().toLower();
  for (const OpenFormat& format : kOpenFormats) {
    if (format.suffixes.contains(suffix)) return format.name;
  }
  return {};
}

QString FormatNamingIconProvider::type(const QFileInfo& info) const {
  // The toolkit's own word for it is left in English by its translation.
  if (info.isDir()) return QStringLiteral("Папка");
  if (info.isFile()) {
    if (QString name = FormatNameOf(info); !name.isEmpty()) return name;
  }
  return QFileIconProvider::type(info);
}

}  // namespace quiz::teacher
