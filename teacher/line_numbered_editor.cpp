// SPDX-License-Identifier: GPL-3.0-or-later
#include "teacher/line_numbered_editor.h"

#include <QPainter>
#include <QTextBlock>
#include <algorithm>

namespace quiz::teacher {
namespace {

// Holds no state but the reference back: width and painting are both asked of the editor, which
// owns this widget as its child, places it in resizeEvent and scrolls or repaints it in
// UpdateMargin.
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
  // One digit more for each division by ten: 1250 gives 125, 12, 1 and so four digits. Below 1000
  // lines the minimum of three holds, so the text does not shift while a short file grows.
  for (int count = std::max(1, blockCount()); count >= 10; count /= 10) ++digits;
  return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3);
}

int LineNumberedEditor::LineOfBlock(int block) const {
  const auto after = std::ranges::upper_bound(continuations_, block);
  if (after != continuations_.begin() && *(after - 1) == block) return 0;
  return block + 1 - static_cast<int>(after - continuations_.begin());
}

// The first editor's line whose text line is `line`: a line's block is
// after every continuation before it, found by halving.
int LineNumberedEditor::BlockOfLine(int line) const {
  int low = line - 1, high = line - 1 + static_cast<int>(continuations_.size());
  while (low < high) {
    const int middle = low + (high - low) / 2;
    const auto before = std::ranges::upper_bound(continuations_, middle) - continuations_.begin();
    if (middle + 1 - before >= line) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

void LineNumberedEditor::GoToLine(int line) {
  const QTextBlock block = document()->findBlockByNumber(BlockOfLine(std::max(1, line)));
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
  // A vertical scroll moves the pixels already drawn and repaints just the strip it uncovers;
  // without one, the changed strip is redrawn over the margin's full width.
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
    const int line = LineOfBlock(block.blockNumber());
    if (block.isVisible() && bottom >= event->rect().top() && line > 0) {
      painter.drawText(0, top, margin_->width() - 4, fontMetrics().height(), Qt::AlignRight, QString::number(line));
    }
    block = block.next();
    top = bottom;
  }
}

}  // namespace quiz::teacher
