// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What assistive technology reads of the question area. The area shows its
// lines as line separators inside blocks of a few thousand characters, so
// that a very long question lays out quickly; a screen reader must get the
// text's lines as lines all the same. This interface gives the area's text
// with every line separator and block end as "\n", one character for one,
// so that offsets are the document's own.

#include <QAccessibleWidget>
#include <QPlainTextEdit>

namespace quiz::window {

// The question area: a plain text edit of a class of its own, so that it
// gets the interface below rather than the toolkit's.
class QuestionArea : public QPlainTextEdit {
  Q_OBJECT

 public:
  // Out of line, beside the factory: whatever makes a question area links
  // the code that installs the factory at the application's start.
  explicit QuestionArea(QWidget* parent = nullptr);
};

class QuestionAreaAccessible : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface {
 public:
  explicit QuestionAreaAccessible(QPlainTextEdit* area);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QString text(QAccessible::Text kind) const override;
  QAccessible::State state() const override;

  // QAccessibleTextInterface
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  // QAccessibleEditableTextInterface
  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int startOffset, int endOffset, const QString& text) override;

 private:
  QPlainTextEdit* Area() const;
  QTextCursor CursorOver(int startOffset, int endOffset) const;
};

// Every question area reads through the interface above: its factory is
// installed as the application starts.

}  // namespace quiz::window
