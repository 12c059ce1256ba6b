// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/student_look.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace quiz::desktop {

// Gives the student windows their fonts and language through settings that hold for the whole
// process.
void SubstituteDesignFonts() {
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {QStringLiteral("Liberation Sans"),
                                                               QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
  QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                             {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
}

// The default locale changes even when the translation then fails to load.
bool InstallRussianTranslation(QCoreApplication& application) {
  // Dates and sizes in the file dialogs follow the same language.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  auto* translator = new QTranslator(&application);
  if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // The application is its parent and would otherwise keep the useless translator until exit.
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

QFont StudentQuestionFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  // A size in pixels, unlike one in points, does not change with the screen's resolution, so line
  // breaks do not shift with it.
  font.setPixelSize(19);
  return font;
}

}  // namespace quiz::desktop
