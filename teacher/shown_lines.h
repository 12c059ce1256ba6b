// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A text as the editor can show it without stopping. The editor lays a
// line out and shapes it whole at each paint of it and each key typed in
// it, some 200 ns a character, however little of it is on screen: a key in
// a line of a million characters took 0.2 s, and a source of one 256 MiB
// line would hold the window for minutes. So a text with a line longer than
// kLongestEditableLine is shown read-only, each line longer than
// kShownLinePiece broken into lines of the editor's own that long, which
// carry no number of their own; a screen of such pieces paints in a few ms.

#include <QString>
#include <vector>

namespace quiz::teacher {

inline constexpr qsizetype kLongestEditableLine = 4096;
inline constexpr qsizetype kShownLinePiece = 1024;

struct ShownLines {
  QString text;
  std::vector<int> continuations;  // the editor's lines (from 0) that go on with the line before, ascending
  qsizetype length = 0;            // of the text before it was broken
  bool Broken() const { return !continuations.empty(); }
};

// The text as it is when its lines are all at most kLongestEditableLine
// long, else broken as above; a piece never parts a character written
// with two (an emoji).
ShownLines ForShowing(QString text);

}  // namespace quiz::teacher
