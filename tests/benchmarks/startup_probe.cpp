// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a program's window and ends as soon as it has been painted once, so
// that timing the whole process measures start-up: startup_probe training
// starts the real training window, startup_probe bare one empty Qt window of
// the same size, and startup_probe text that window with a label, a text
// area, an edit box and a button in the same fonts, built the same way, to
// compare against.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstring>

#include "desktop/student_look.h"
#include "programs/program_settings.h"
#include "window/quiz_program.h"

namespace {

class QuitAfterFirstPaint : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !quitting_) {
      quitting_ = true;
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool quitting_ = false;
};

void QuitOncePainted(QWidget& window) { window.installEventFilter(new QuitAfterFirstPaint(&window)); }

int RunBareWindow(int argc, char** argv, bool withText) {
  QApplication application(argc, argv);
  QWidget window;
  window.setFixedSize(803, 578);
  if (withText) {
    // What any window with text pays for: one label, one text area, one
    // edit box and one button, in the fonts the quiz window uses.
    quiz::desktop::SubstituteDesignFonts();
    QFont labelFont(QStringLiteral("Times New Roman"));
    labelFont.setPixelSize(19);
    labelFont.setBold(true);
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    window.setFont(windowFont);
    auto* label = new QLabel(QStringLiteral("Вопрос№1"), &window);
    label->setFont(labelFont);
    label->setGeometry(32, 56, 102, 22);
    auto* area = new QPlainTextEdit(&window);
    area->setFont(quiz::desktop::StudentQuestionFont());
    area->setGeometry(8, 88, quiz::desktop::kStudentAreaWidth, 329);
    (new QLineEdit(QStringLiteral(" "), &window))->setGeometry(312, 16, 121, 21);
    (new QPushButton(QStringLiteral("Загрузить тест"), &window))->setGeometry(24, 16, 129, 25);
  }
  window.show();
  QuitOncePainted(window);
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "bare") == 0) return RunBareWindow(argc, argv, false);
  if (argc > 1 && std::strcmp(argv[1], "text") == 0) return RunBareWindow(argc, argv, true);
  // The program sees no argument of the probe's, as when started from a menu.
  if (argc > 1) {
    argv[1] = argv[0];
    --argc;
    ++argv;
  }
  return quiz::window::RunQuizProgram(argc, argv, quiz::programs::TrainingSettings(), QuitOncePainted);
}
