// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A plain text editor with the line numbers drawn in a margin beside it,
// never in its text, so that a teacher finds the line a remark names and a
// screen reader reads only the text.

#include <QPlainTextEdit>
#include <vector>

namespace quiz::teacher {

class LineNumberedEditor : public QPlainTextEdit {
 public:
  explicit LineNumberedEditor(QWidget* parent = nullptr);

  // Puts the cursor at the start of a 1-based line and shows it.
  void GoToLine(int line);
  // The editor's lines (from 0) that go on with the line before, a long
  // line shown in pieces: they carry no number, and the lines after them
  // keep the numbers of the text's own lines. None unless set.
  void SetContinuations(std::vector<int> blocks) { continuations_ = std::move(blocks); }
  // The 1-based line of the text that an editor's line is, 0 for a continuation.
  int LineOfBlock(int block) const;

  int MarginWidth() const;
  void PaintMargin(QPaintEvent* event);
  // Where the numbers are drawn, beside the text and never over it.
  QRect MarginGeometry() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateMargin(const QRect& rect, int dy);
  void FitMargin();

  int BlockOfLine(int line) const;

  QWidget* margin_;
  std::vector<int> continuations_;
};

}  // namespace quiz::teacher
