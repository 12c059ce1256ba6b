// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/question_area_accessible.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace quiz::window {
namespace {

// A block end reads as U+2029 in a selection and a line separator as
// U+2028; both stand for one "\n" of the text.
QString WithLineEnds(QString text) {
  // One character replaces one character, so offsets in the result still match positions in the
  // document.
  for (QChar& c : text) {
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
  }
  return text;
}

// Null tells Qt that this factory does not serve the class, and it goes on looking. The name check
// is also what makes the cast below valid.
QAccessibleInterface* QuestionAreaFactory(const QString& className, QObject* object) {
  if (className != QLatin1String(QuestionArea::staticMetaObject.className())) return nullptr;
  return new QuestionAreaAccessible(static_cast<QuestionArea*>(object));
}

}  // namespace

QuestionArea::QuestionArea(QWidget* parent) : QPlainTextEdit(parent) {}

QuestionAreaAccessible::QuestionAreaAccessible(QPlainTextEdit* area)
    : QAccessibleWidget(area, QAccessible::EditableText) {}

// The cast holds because the constructor accepts nothing but a QPlainTextEdit.
QPlainTextEdit* QuestionAreaAccessible::Area() const { return static_cast<QPlainTextEdit*>(widget()); }

// Each interface is a separate base at its own address within the object, so the cast to that base
// has to come before the conversion to void*.
void* QuestionAreaAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QString QuestionAreaAccessible::text(QAccessible::Text kind) const {
  // The value is the whole text, in the same characters and offsets as the ranged text() below.
  if (kind == QAccessible::Value) return text(0, characterCount());
  return QAccessibleWidget::text(kind);
}

QAccessible::State QuestionAreaAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.multiLine = true;
  state.editable = !Area()->isReadOnly();
  state.readOnly = Area()->isReadOnly();
  state.selectableText = true;
  return state;
}

// Out-of-range offsets are clamped, as setPosition would refuse them: in a text of 5 characters,
// -2 and 9 select 0 to 5. The anchor lies at startOffset and the caret at endOffset. The cursor is
// separate from the widget's own, so nothing moves on screen until a caller sets it.
QTextCursor QuestionAreaAccessible::CursorOver(int startOffset, int endOffset) const {
  const int last = characterCount();
  QTextCursor cursor(Area()->document());
  cursor.setPosition(std::clamp(startOffset, 0, last));
  cursor.setPosition(std::clamp(endOffset, 0, last), QTextCursor::KeepAnchor);
  return cursor;
}

void QuestionAreaAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  const QTextCursor cursor = Area()->textCursor();
  // A text cursor holds a single selection, so index 0 is the only valid one; any other reports an
  // empty range.
  const bool shown = selectionIndex == 0 && cursor.hasSelection();
  *startOffset = shown ? cursor.selectionStart() : 0;
  *endOffset = shown ? cursor.selectionEnd() : 0;
}

int QuestionAreaAccessible::selectionCount() const { return Area()->textCursor().hasSelection() ? 1 : 0; }

// Replaces the current selection, there being room for just one.
void QuestionAreaAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void QuestionAreaAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex != 0) return;
  // textCursor() returns a copy, so the change shows only once it is set back.
  QTextCursor cursor = Area()->textCursor();
  cursor.clearSelection();
  Area()->setTextCursor(cursor);
}

void QuestionAreaAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex == 0) Area()->setTextCursor(CursorOver(startOffset, endOffset));
}

int QuestionAreaAccessible::cursorPosition() const { return Area()->textCursor().position(); }

// Equal offsets leave nothing selected, so moving the caret also drops a selection.
void QuestionAreaAccessible::setCursorPosition(int position) { Area()->setTextCursor(CursorOver(position, position)); }

QString QuestionAreaAccessible::text(int startOffset, int endOffset) const {
  return WithLineEnds(CursorOver(startOffset, endOffset).selectedText());
}

// The document counts a closing paragraph separator that is not part of the text: "ab\nc" counts 5
// and gives 4, and an empty text gives 0.
int QuestionAreaAccessible::characterCount() const { return Area()->document()->characterCount() - 1; }

// cursorRect gives the caret's rectangle in viewport coordinates, so the width is replaced by the
// character's advance and the corner is mapped to the screen. At a block's end there is no
// character to measure, and the width is 1.
QRect QuestionAreaAccessible::characterRect(int offset) const {
  const QTextCursor cursor = CursorOver(offset, offset);
  QRect rect = Area()->cursorRect(cursor);
  const QTextBlock block = cursor.block();
  const int inBlock = cursor.position() - block.position();
  const QString line = block.text();
  rect.setWidth(inBlock < line.size() ? Area()->fontMetrics().horizontalAdvance(line.at(inBlock)) : 1);
  return QRect(Area()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int QuestionAreaAccessible::offsetAtPoint(const QPoint& point) const {
  // The inverse mapping of characterRect: screen to viewport, then to the nearest text position.
  return Area()->cursorForPosition(Area()->viewport()->mapFromGlobal(point)).position();
}

void QuestionAreaAccessible::scrollToSubstring(int startIndex, int endIndex) {
  // Scrolling follows the widget's caret, so the substring becomes the selection as well, with the
  // caret at endIndex.
  Area()->setTextCursor(CursorOver(startIndex, endIndex));
  Area()->ensureCursorVisible();
}

QString QuestionAreaAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  *startOffset = offset;
  *endOffset = offset;
  return {};
}

// Deletion and insertion both go through replaceText, so its read-only check covers them too.
void QuestionAreaAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, {}); }

void QuestionAreaAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void QuestionAreaAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
  // Read-only mode stops the user's typing but not edits made through a cursor on the document, so
  // it has to be checked here.
  if (Area()->isReadOnly()) return;
  QTextCursor cursor = CursorOver(startOffset, endOffset);
  // insertText first removes what the cursor has selected, so an empty text deletes and an empty
  // range inserts.
  cursor.insertText(text);
}

namespace {

// At the application's start, before any widget exists: assistive technology
// that is listening already asks for each widget's interface as it is made,
// and an interface once made is kept for the widget's life.
void InstallQuestionAreaAccessibility() { QAccessible::installFactory(&QuestionAreaFactory); }

}  // namespace

// Registers the function to be run by the application object's constructor, so no explicit call is
// needed.
Q_COREAPP_STARTUP_FUNCTION(InstallQuestionAreaAccessibility)

}  // namespace quiz::window
