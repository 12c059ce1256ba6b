#include "quiz_program.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include "dialogs.h"
#include "form1.h"
#include "program_window.h"
#include "whole_file_writer.h"

namespace quiz::window {
namespace {

// The frame's size is known once the window is on the screen; then it moves
// up and left if its designed place would reach past the available area.
void KeepOnScreen(TForm1& form) {
  const QScreen* screen = form.screen();
  if (screen == nullptr) return;
  const QPoint fitted = FitOnScreen(form.frameGeometry(), screen->availableGeometry());
  if (fitted != form.frameGeometry().topLeft()) form.move(fitted);
}

}  // namespace

int RunQuizProgram(int argc, char** argv, const FormSettings& settings, void (*whenShown)(QWidget&)) {
  files::IgnoreFileSizeLimitSignal();
  QApplication application(argc, argv);
  SubstituteDesignFonts();
  InstallRussianTranslation(application);
  application.setWindowIcon(QuizIcon());
  const QString title = ApplicationTitle(QApplication::applicationFilePath());

  ToolkitDialogs dialogs(nullptr);
  TForm1 form(settings, dialogs, title);
  form.move(settings.position.left, settings.position.top);
  form.show();
  QTimer::singleShot(0, &form, [&form] { KeepOnScreen(form); });
  if (whenShown != nullptr) whenShown(form);
  return QApplication::exec();
}

}  // namespace quiz::window
