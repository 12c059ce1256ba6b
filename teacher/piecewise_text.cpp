// SPDX-License-Identifier: GPL-3.0-or-later
#include "teacher/piecewise_text.h"

#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>

namespace quiz::teacher {

PiecewiseText::PiecewiseText(QPlainTextEdit& editor) : editor_(editor) {
  next_.setSingleShot(true);
  next_.setInterval(0);  // at the next turn, after the events waiting
  QObject::connect(&next_, &QTimer::timeout, &editor_, [this] { AppendNextPiece(); });
}

void PiecewiseText::Show(QString text, std::function<void()> shown) {
  next_.stop();
  text_ = std::move(text);
  shown_ = std::move(shown);
  done_ = PieceEnd();
  {
    // The first piece as any text is set: the cursor at its start, where
    // the pieces after it, put in at the end, leave it.
    const QSignalBlocker quiet(editor_);
    editor_.setPlainText(text_.first(done_));
    // The pieces are one text as read, never edits to undo one by one.
    editor_.document()->setUndoRedoEnabled(false);
  }
  if (done_ < text_.size()) {
    next_.start();
  } else {
    Finish();
  }
}

// A piece may end inside a line, or between the halves of a character
// written with two: the next piece, put in at the end, goes on with it.
qsizetype PiecewiseText::PieceEnd() const {
  return std::min(text_.size(), done_ + std::max<qsizetype>(pieceLength_, 1));
}

void PiecewiseText::AppendNextPiece() {
  const qsizetype end = PieceEnd();
  {
    const QSignalBlocker quiet(editor_);
    QTextCursor cursor(editor_.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text_.sliced(done_, end - done_));
    editor_.document()->setModified(false);
  }
  done_ = end;
  if (done_ < text_.size()) {
    next_.start();
  } else {
    Finish();
  }
}

void PiecewiseText::Finish() {
  editor_.document()->setUndoRedoEnabled(true);
  text_ = QString();  // the document holds it now
  done_ = 0;
  if (shown_) std::exchange(shown_, {})();
}

}  // namespace quiz::teacher
