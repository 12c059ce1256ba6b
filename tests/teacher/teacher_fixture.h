// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The teacher's window as its widget tests drive it: the real window with
// the modal dialogs and the launcher answered by the test, a settings home
// of the test's own, and the readings a screen reader makes of it.

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAccessible>
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/text_codec.h"
#include "teacher/teacher_dialogs.h"
#include "teacher/teacher_window.h"

namespace quiz::teacher_tests {

using teacher::FileChoice;
using teacher::FileQuestion;
using teacher::TeacherWindow;

class ScriptedDialogs : public teacher::TeacherDialogs {
 public:
  std::optional<QString> ChooseFile(const FileQuestion& question) override {
    asked.push_back(question);
    if (whileAsking) std::exchange(whileAsking, {})();
    if (answers.empty()) return std::nullopt;
    const std::optional<QString> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::optional<QString> ChooseFolder(const QString&, const QString&) override { return folder; }
  void ShowError(const QString&, const QString& text) override { errors.push_back(text); }
  void ShowMessage(const QString&, const QString& text) override { messages.push_back(text); }
  bool Confirm(const QString&, const QString& text) override {
    confirmations.push_back(text);
    if (whileConfirming) std::exchange(whileConfirming, {})();
    return confirm;
  }

  std::function<void()> whileAsking;      // what happens while the next file dialog is open
  std::function<void()> whileConfirming;  // and while the next question is
  std::deque<std::optional<QString>> answers;
  std::vector<FileQuestion> asked;
  QStringList errors, messages, confirmations;
  bool confirm = false;
  std::optional<QString> folder;
};

struct Launched {
  QString program;
  QStringList arguments;
};

// The settings files and this computer's journal in `home`, and
// accessibility on before the first widget, as under a screen reader; false
// when either could not be had.
[[nodiscard]] inline bool UseOwnHomeAndScreenReader(const QTemporaryDir& home) {
  if (!home.isValid()) return false;
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
  qputenv("XDG_CONFIG_DIRS", home.filePath(QStringLiteral("system")).toUtf8());
  qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
#ifdef _WIN32
  // Windows's places for the same three, so that the tests' own paths above
  // name them there too.
  qputenv("APPDATA", home.filePath(QStringLiteral("config")).toUtf8());
  qputenv("PROGRAMDATA", home.filePath(QStringLiteral("system")).toUtf8());
  qputenv("LOCALAPPDATA", home.filePath(QStringLiteral("data")).toUtf8());
#endif
  QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
  return QAccessible::isActive();
}

// Through the path as the system names it: a narrow name on Windows is
// taken in the ANSI code page, which holds no Cyrillic name of UTF-8.
inline void WriteFile(const QString& path, std::string_view bytes) {
  std::ofstream(desktop::PathFromText(path), std::ios::binary) << bytes;
}

inline std::string ReadFile(const QString& path) {
  std::ifstream in(desktop::PathFromText(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Window {
  Window()
      : window(dialogs, [this](const QString& program, const QStringList& arguments) {
          launched.push_back({program, arguments});
          return true;
        }) {
    window.SetCheckPause(20);
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowExposed(&window)) qWarning("window not exposed");
  }
  // Opens through Ctrl+O and the open dialog, as a teacher does.
  void Open(const QString& path) {
    dialogs.answers.push_back(path);
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    window.FinishOpening();  // the file is read on a thread of its own
  }
  void WaitForCheck() {
    QTRY_VERIFY(window.ChecksApplied() > checksSeen);
    window.FinishChecks();
    checksSeen = window.ChecksApplied();
  }
  // Writes a source into `folder`, opens it and waits for its first check;
  // its path.
  QString OpenWritten(const QTemporaryDir& folder, const QString& name, std::string_view bytes) {
    const QString source = folder.filePath(name);
    WriteFile(source, bytes);
    Open(source);
    WaitForCheck();
    return source;
  }

  ScriptedDialogs dialogs;
  std::vector<Launched> launched;
  TeacherWindow window;
  int checksSeen = 0;
};

// A table's cells as a screen reader reads them, row by row.
inline QList<QStringList> ReadTable(QWidget* view) {
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
  QList<QStringList> rows;
  if (table == nullptr || table->tableInterface() == nullptr) return rows;
  QAccessibleTableInterface* cells = table->tableInterface();
  for (int row = 0; row < cells->rowCount(); ++row) {
    QStringList texts;
    for (int column = 0; column < cells->columnCount(); ++column) {
      texts.push_back(cells->cellAt(row, column)->text(QAccessible::Name));
    }
    rows.push_back(texts);
  }
  return rows;
}

inline QString NameOf(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// The names of the panes that did not grow both ways when the window grew
// from 1000 x 700 to 1500 x 1050; empty when every one did.
inline QStringList PanesNotGrowing(QWidget& window, const QList<QWidget*>& panes) {
  window.resize(1000, 700);
  QApplication::processEvents();
  QList<QSize> before;
  for (QWidget* pane : panes) before.push_back(pane->size());
  window.resize(1500, 1050);
  QApplication::processEvents();
  QStringList stayed;
  for (qsizetype i = 0; i < panes.size(); ++i) {
    if (panes[i]->width() <= before[i].width() || panes[i]->height() <= before[i].height()) {
      stayed.push_back(NameOf(panes[i]));
    }
  }
  return stayed;
}

// Each character as the key that types it, Cyrillic ones included.
inline void TypeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c), Qt::NoModifier);
  }
}

}  // namespace quiz::teacher_tests
