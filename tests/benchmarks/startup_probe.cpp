// Starts a program's window and ends as soon as it has been painted once, so
// that timing the whole process measures start-up: startup_probe training
// starts the real training window, startup_probe bare one empty Qt window of
// the same size, built the same way, to compare against.

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstring>

#include "program_settings.h"
#include "quiz_program.h"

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

int RunBareWindow(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setFixedSize(803, 578);
  window.show();
  QuitOncePainted(window);
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "bare") == 0) return RunBareWindow(argc, argv);
  return quiz::window::RunQuizProgram(argc, argv, quiz::programs::TrainingSettings(), QuitOncePainted);
}
