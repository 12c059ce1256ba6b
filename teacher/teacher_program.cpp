// SPDX-License-Identifier: GPL-3.0-or-later
#include "teacher/teacher_program.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "desktop/console_text.h"
#include "desktop/student_look.h"
#include "files/whole_file_writer.h"
#include "teacher/teacher_window.h"

namespace quiz::teacher {
namespace {

// Runs the program from its command line to the end of its message loop. Help and version are
// answered before the application object exists, so they need no display. The application then
// takes the options it knows, and what remains may be one file at most. That file is opened from
// the message loop, once the window has been shown, so that an error box about it appears over a
// living program.
const QString kUsage = QStringLiteral("Использование: teacher [ФАЙЛ]");

// The student programs' fonts and the toolkit's Russian texts, as they set
// them, so that "Как увидит ученик" and the dialogs look the same; without
// the translation the dialogs keep the toolkit's English.
void LikeTheStudentPrograms(QApplication& application) {
  desktop::SubstituteDesignFonts();
  static_cast<void>(desktop::InstallRussianTranslation(application));
}

int Print(FILE* stream, const QString& text) { return desktop::PrintText(stream, text + u'\n') ? 0 : 1; }

}  // namespace

int RunTeacherProgram(int argc, char** argv) {
  files::IgnoreFileSizeLimitSignal();
  for (int i = 1; i < argc; ++i) {
    const QString argument = QString::fromLocal8Bit(argv[i]);
    if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
      return Print(stdout, kUsage + QStringLiteral(
                                        "\nОкно учителя: открыть или написать тест (GIFT, Aiken, документ, .key), "
                                        "увидеть его ошибки, сохранить, попробовать и посмотреть результаты класса."));
    }
    if (argument == QLatin1String("--version")) return Print(stdout, QStringLiteral("teacher " QUIZ_VERSION));
  }
  QApplication application(argc, argv);
  LikeTheStudentPrograms(application);
  // What is left once the toolkit took its own options.
  QStringList files = QApplication::arguments().mid(1);
  // A lone "-" passes as a file name, "-x" does not, and of two arguments the last is named.
  if (files.size() > 1 || (!files.isEmpty() && files.front().startsWith(u'-') && files.front() != u'-')) {
    Print(stderr, QStringLiteral("teacher: неверный параметр «%1»\n").arg(files.back()) + kUsage);
    return 2;
  }
  // Declared before the window, which refers to it: locals go in reverse order, so the window goes
  // first.
  ToolkitTeacherDialogs dialogs(nullptr);
  TeacherWindow window(dialogs, StartDetached);
  window.show();
  if (!files.isEmpty()) {
    const QString file = files.front();
    QTimer::singleShot(0, &window, [&window, file] { window.OpenFile(file); });
  }
  return QApplication::exec();
}

}  // namespace quiz::teacher
