// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/quiz_program.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "desktop/console_text.h"
#include "desktop/program_arguments.h"
#include "desktop/student_look.h"
#include "files/whole_file_writer.h"
#include "window/dialogs.h"
#include "window/form1.h"
#include "window/program_window.h"
#include "window/settings_files.h"

namespace quiz::window {
namespace {

// The window moves up and left if its frame would reach past the screen's
// available area.
void KeepOnScreen(QWidget& form) {
  const QScreen* screen = form.screen();
  if (screen == nullptr) return;
  const QPoint fitted = FitOnScreen(form.frameGeometry(), screen->availableGeometry());
  if (fitted != form.frameGeometry().topLeft()) form.move(fitted);
}

// A window manager frames the window some time after it is shown, and only
// then is the frame's size known: the window is fitted again each time it
// is moved or activated in its first seconds, which is when that happens.
class KeepOnScreenOnceFramed : public QObject {
 public:
  explicit KeepOnScreenOnceFramed(QWidget& form) : QObject(&form), form_(form) {
    form.installEventFilter(this);
    QTimer::singleShot(kWatchMilliseconds, this, [this] { form_.removeEventFilter(this); });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == &form_ && (type == QEvent::Move || type == QEvent::WindowActivate || type == QEvent::Show)) {
      QTimer::singleShot(0, this, [this] { KeepOnScreen(form_); });
    }
    return false;
  }

 private:
  static constexpr int kWatchMilliseconds = 3000;
  QWidget& form_;
};

}  // namespace

int RunQuizProgram(int argc, char** argv, const FormSettings& settings, void (*whenShown)(QWidget&)) {
  files::IgnoreFileSizeLimitSignal();
  QStringList arguments = desktop::ProgramArguments(argc, argv);
  // Without Windows' ".exe", so that both systems print the same lines.
  const QString program = QFileInfo(arguments.isEmpty() ? QString() : arguments.takeFirst()).completeBaseName();
  const CommandLine line = ReadCommandLine(arguments);
  if (!line.error.isEmpty()) {
    // The usage error is the outcome whether or not stderr took it.
    static_cast<void>(
        desktop::PrintText(stderr, program + QStringLiteral(": ") + line.error + u'\n' + UsageLine(program) + u'\n'));
    return 2;
  }
  if (line.help || line.version) {
    return desktop::PrintText(stdout, line.help ? HelpText(program) : VersionLine(program)) ? 0 : 1;
  }
  QApplication application(argc, argv);
  desktop::SubstituteDesignFonts();
  // Without the translation the dialogs keep the toolkit's English; the
  // window's own texts are Russian either way.
  static_cast<void>(desktop::InstallRussianTranslation(application));
  application.setWindowIcon(QuizIcon());
  const QString title = ApplicationTitle(QApplication::applicationFilePath());

  ToolkitDialogs dialogs(nullptr);
  TForm1 form(settings, dialogs, title);
  form.SetJournal(JournalSettingsOf(line));
  form.OpenDialog1.SetTestsFolder(TestsFolderSetting());
  form.move(settings.position.left, settings.position.top);
  new KeepOnScreenOnceFramed(form);
  form.show();
  if (line.testFile) {
    const QString keyPath = QFileInfo(*line.testFile).absoluteFilePath();
    QTimer::singleShot(0, &form, [&form, keyPath] { form.OpenTestFile(keyPath); });
  }
  if (whenShown != nullptr) whenShown(form);
  return QApplication::exec();
}

}  // namespace quiz::window
