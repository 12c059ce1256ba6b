// SPDX-License-Identifier: GPL-3.0-or-later
#include "teacher/shown_lines.h"

namespace quiz::teacher {

namespace {

// Breaks overlong lines into pieces and notes which editor lines are continuations. One line over
// the limit switches the whole text to breaking; otherwise the text is moved through untouched.
bool HasLineLongerThan(const QString& text, qsizetype most) {
  qsizetype start = 0;
  while (start <= text.size()) {
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) end = text.size();
    if (end - start > most) return true;
    start = end + 1;
  }
  return false;
}

// Where the piece of a line that starts at `start` ends, before `end`.
qsizetype PieceEnd(const QString& text, qsizetype start, qsizetype end) {
  qsizetype cut = std::min(end, start + kShownLinePiece);
  // Stepping back one unit keeps a surrogate pair whole, so a piece may hold 1023 units.
  if (cut < end && text[cut - 1].isHighSurrogate()) --cut;
  return cut;
}

}  // namespace

ShownLines ForShowing(QString text) {
  ShownLines shown;
  shown.length = text.size();
  if (!HasLineLongerThan(text, kLongestEditableLine)) {
    shown.text = std::move(text);
    return shown;
  }
  shown.text.reserve(text.size() + text.size() / kShownLinePiece + 1);
  int line = 0;  // of the editor's, from 0
  qsizetype start = 0;
  // Equality lets the empty line after a final newline through.
  while (start <= text.size()) {
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) end = text.size();
    // A line of 2500 units gives pieces of 1024, 1024 and 452, the last two listed as
    // continuations; an empty line leaves at once.
    for (qsizetype piece = start;;) {
      const qsizetype cut = PieceEnd(text, piece, end);
      shown.text += QStringView(text).sliced(piece, cut - piece);
      piece = cut;
      if (piece == end) break;
      shown.text += u'\n';
      shown.continuations.push_back(++line);
    }
    if (end < text.size()) {
      shown.text += u'\n';
      ++line;
    }
    start = end + 1;
  }
  return shown;
}

}  // namespace quiz::teacher
