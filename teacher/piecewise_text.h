// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A text set into an editor a piece at a time, one piece at each turn of
// the event loop: setPlainText lays a whole text in at once, which for the
// largest source the readers take (just under 256 MiB) held the window
// still for seconds. Meanwhile the window repaints, answers keys and
// closes, and the editor is read-only, so that what it holds is always a
// beginning of the text.

#include <QPlainTextEdit>
#include <QString>
#include <QTimer>
#include <functional>

namespace quiz::teacher {

class PiecewiseText {
 public:
  explicit PiecewiseText(QPlainTextEdit& editor);

  // Replaces the editor's text by `text`, its first piece at once, and
  // calls `shown` once the last is in, the editor's signals quiet and its
  // edit history empty throughout; a later Show drops what is left of an
  // earlier one, whose `shown` is never called.
  void Show(QString text, std::function<void()> shown);
  bool Showing() const { return next_.isActive(); }

  // Each turn's share: about a frame's work on this machine.
  void SetPieceLength(qsizetype characters) { pieceLength_ = characters; }
  static constexpr qsizetype kPieceLength = qsizetype{1} << 17;

 private:
  void AppendNextPiece();
  void Finish();
  qsizetype PieceEnd() const;

  QPlainTextEdit& editor_;
  QTimer next_;
  QString text_;
  qsizetype done_ = 0;
  qsizetype pieceLength_ = kPieceLength;
  std::function<void()> shown_;
};

}  // namespace quiz::teacher
