// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the window as a student sees it, in a given state, for the
// README and for looking over the layout: window_screenshots PROGRAM STATE PNG
// with PROGRAM training or exam and STATE start, mid-run, no-option, refused, end,
// open-dialog or name-dialog (as the next run asks, offering the last name).

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "desktop/student_look.h"
#include "tests/support/window_driver.h"

namespace {

using quiz::testing::kSampleAnswers;
using quiz::testing::kSampleKey;
using quiz::testing::Window;

// Plays the run up to the state: mid-run is a few answers in, with one wrong
// answer just given; end is a finished run with three mistakes.
bool PlayTo(Window& window, const QString& state, bool training) {
  if (state == QLatin1String("start")) return true;
  window.Load(kSampleKey);
  window.Start(QStringLiteral("1-12"));
  if (state == QLatin1String("mid-run")) {
    for (int question = 1; question <= 3; ++question) window.Answer(kSampleAnswers[question - 1]);
    window.Answer(QChar(u'а'));
    return true;
  }
  if (state == QLatin1String("refused")) {  // a mistyped range after an answer
    window.Answer(kSampleAnswers[0]);
    window.Start(QStringLiteral("1-1213"));
    return true;
  }
  if (state == QLatin1String("no-option")) {  // "След. вопрос" pressed with none chosen
    window.Answer(kSampleAnswers[0]);
    window.Answer(QChar());
    return true;
  }
  if (state == QLatin1String("end")) {
    for (int question = 1; question <= 12; ++question) {
      const QChar right = kSampleAnswers[question - 1];
      if (question % 4 == 0) {
        window.Answer(right == QChar(u'а') ? QChar(u'б') : QChar(u'а'));
        // Training keeps a wrongly answered question on show.
        if (training) window.Answer(right);
      } else {
        window.Answer(right);
      }
    }
    return true;
  }
  return false;
}

}  // namespace

// The open dialog as "Загрузить тест" shows it, in the folder of the sample.
int OpenDialogPicture(const QString& out) {
  QFileDialog dialog;
  quiz::window::SetUpFileDialog(dialog, quiz::window::FileDialogKind::Open,
                                {QFileInfo(kSampleKey).absolutePath(), kSampleKey});
  dialog.show();
  if (!QTest::qWaitForWindowExposed(&dialog)) return 1;
  QTest::qWait(200);  // the folder's contents are read in the background
  return dialog.grab().save(out) ? 0 : 1;
}

// The name dialog at the start of a run, offering the name typed last.
int NameDialogPicture(const QString& out) {
  quiz::window::ToolkitDialogs dialogs(nullptr);
  bool saved = false;
  QTimer::singleShot(300, [&saved, &out] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    saved = dialog->grab().save(out);
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  dialogs.AskName(QStringLiteral("Training"), QStringLiteral("Иванов Пётр"));
  return saved ? 0 : 1;
}

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: %s training|exam start|mid-run|no-option|refused|end|open-dialog|name-dialog OUT.png\n",
                 argv[0]);
    return 2;
  }
  quiz::desktop::SubstituteDesignFonts();
  static_cast<void>(quiz::desktop::InstallRussianTranslation(application));
  if (QString::fromLocal8Bit(argv[2]) == QLatin1String("open-dialog"))
    return OpenDialogPicture(QString::fromLocal8Bit(argv[3]));
  if (QString::fromLocal8Bit(argv[2]) == QLatin1String("name-dialog"))
    return NameDialogPicture(QString::fromLocal8Bit(argv[3]));
  const QString program = QString::fromLocal8Bit(argv[1]);
  Window window(program);
  if (!PlayTo(window, QString::fromLocal8Bit(argv[2]), program == QLatin1String("training"))) {
    std::fprintf(stderr, "unknown state %s\n", argv[2]);
    return 2;
  }
  QApplication::processEvents();
  return window.form.grab().save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}
