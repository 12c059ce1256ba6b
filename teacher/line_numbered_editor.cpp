// SPDX-License-Identifier: GPL-3.0-or-later
#include "teacher/line_numbered_editor.h"

#include <QPainter>
#include <QTextBlock>

namespace quiz::teacher {
namespace {

class Margin : public QWidget {
 public:
  explicit Margin(LineNumberedEditor& editor) : QWidget(&editor), editor_(editor) {}
  QSize sizeHint() const override { return {editor_.MarginWidth(), 0}; }

 protected:
  void paintEvent(QPaintEvent* event) override { editor_.PaintMargin(event); }

 private:
  LineNumberedEditor& editor_;
};

}  // namespace

LineNumberedEditor::LineNumberedEditor(QWidget* parent) : QPlainTextEdit(parent), margin_(new Margin(*this)) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  // A tab is a character of GIFT text; Ctrl+Tab leaves the editor.
  setTabChangesFocus(false);
  // The document's own signal: the editor's is silent while a caller
  // blocks the editor's signals to set a whole new text.
  connect(document(), &QTextDocument::blockCountChanged, this, &LineNumberedEditor::FitMargin);
  connect(this, &QPlainTextEdit::updateRequest, this, &LineNumberedEditor::UpdateMargin);
  FitMargin();
}

// The text starts where the margin ends, both as wide as the numbers need.
void LineNumberedEditor::FitMargin() {
  const int width = MarginWidth();
  if (viewportMargins().left() != width) setViewportMargins(width, 0, 0, 0);
  const QRect area = contentsRect();
  margin_->setGeometry(QRect(area.left(), area.top(), width, area.height()));
}

QRect LineNumberedEditor::MarginGeometry() const { return margin_->geometry(); }

int LineNumberedEditor::MarginWidth() const {
  int digits = 1;
  for (int count = std::max(1, blockCount()); count >= 10; count /= 10) ++digits;
  return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3);
}

void LineNumberedEditor::GoToLine(int line) {
  const QTextBlock block = document()->findBlockByNumber(std::max(0, line - 1));
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  setTextCursor(cursor);
  centerCursor();
}

void LineNumberedEditor::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  FitMargin();
}

void LineNumberedEditor::UpdateMargin(const QRect& rect, int dy) {
  if (dy != 0) {
    margin_->scroll(0, dy);
  } else {
    margin_->update(0, rect.y(), margin_->width(), rect.height());
  }
}

// Only the blocks on show are visited, so a long text costs nothing more.
void LineNumberedEditor::PaintMargin(QPaintEvent* event) {
  QPainter painter(margin_);
  painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
  painter.setPen(palette().color(QPalette::PlaceholderText));
  QTextBlock block = firstVisibleBlock();
  int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
  while (block.isValid() && top <= event->rect().bottom()) {
    const int bottom = top + qRound(blockBoundingRect(block).height());
    if (block.isVisible() && bottom >= event->rect().top()) {
      painter.drawText(0, top, margin_->width() - 4, fontMetrics().height(), Qt::AlignRight,
                       QString::number(block.blockNumber() + 1));
    }
    block = block.next();
    top = bottom;
  }
}

}  // namespace quiz::teacher
