// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A plain text editor with the line numbers drawn in a margin beside it,
// never in its text, so that a teacher finds the line a remark names and a
// screen reader reads only the text.

#include <QPlainTextEdit>

namespace quiz::teacher {

class LineNumberedEditor : public QPlainTextEdit {
 public:
  explicit LineNumberedEditor(QWidget* parent = nullptr);

  // Puts the cursor at the start of a 1-based line and shows it.
  void GoToLine(int line);

  int MarginWidth() const;
  void PaintMargin(QPaintEvent* event);
  // Where the numbers are drawn, beside the text and never over it.
  QRect MarginGeometry() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateMargin(const QRect& rect, int dy);
  void FitMargin();

  QWidget* margin_;
};

}  // namespace quiz::teacher
