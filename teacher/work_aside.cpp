// SPDX-License-Identifier: GPL-3.0-or-later
#include "teacher/work_aside.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <thread>

namespace quiz::teacher {

namespace {

// Holds back what the user does to a window and everything in it.
class HeldInput : public QObject {
 public:
  explicit HeldInput(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
  ~HeldInput() override { qApp->removeEventFilter(this); }
  HeldInput(const HeldInput&) = delete;
  HeldInput& operator=(const HeldInput&) = delete;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (!IsInput(event->type()) || !Within(target)) return false;
    event->ignore();  // a close not taken: the window stays
    return true;
  }

 private:
  static bool IsInput(QEvent::Type type) {
    switch (type) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      case QEvent::Close:
        return true;
      default:
        return false;
    }
  }
  // The window's own widgets and shortcuts, and the menus that drop from its buttons.
  bool Within(const QObject* target) const {
    for (const QObject* object = target; object != nullptr; object = object->parent()) {
      if (object == &window_) return true;
    }
    return false;
  }

  QWidget& window_;
};

}  // namespace

void DoAside(QWidget& window, const std::function<void()>& work, const std::function<void()>& before) {
  const HeldInput held(window);
  QEventLoop loop;
  std::thread worker([&loop, &work, &before] {
    if (before) before();
    work();
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
}

}  // namespace quiz::teacher
