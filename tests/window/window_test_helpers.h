// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window's widget tests share besides the driver: a row for each
// program, key presses where the focus is, and a cell of a grid.

#include <QApplication>
#include <QtTest>

#include "window/string_grid.h"

namespace quiz::testing {

// A test's data: one row for each program.
inline void BothPrograms() {
  QTest::addColumn<QString>("program");
  QTest::newRow("training") << QStringLiteral("training");
  QTest::newRow("exam") << QStringLiteral("exam");
}

// Key presses go where the focus is, as a student's do.
inline void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Each character as the key that types it, Cyrillic ones included.
inline void TypeKeys(const QString& text) {
  for (const QChar c : text) {
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), static_cast<Qt::Key>(c.toUpper().unicode()),
                        QString(c), Qt::NoModifier);
  }
}

// The model index that shows a cell of the grid's table.
inline QModelIndex IndexOf(window::StringGrid* grid, int column, int row) {
  return grid->model()->index(row, column - grid->Model().TableColumn(0));
}

}  // namespace quiz::testing
