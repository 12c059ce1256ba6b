// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests of the teacher's window on a large source: its text set in
// pieces while the window answers, shown read-only when too long to edit
// or when a line is, and the work on it (making, saving a test) done aside
// while the window repaints and holds back what the teacher does.

#include <QApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QSemaphore>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "teacher/line_numbered_editor.h"
#include "teacher/piecewise_text.h"
#include "teacher/shown_lines.h"
#include "tests/teacher/teacher_fixture.h"

// The fixture's window, dialogs and readings.
using namespace quiz::teacher_tests;

namespace {

// The editor's text as a screen reader reads it.
QString ReadAloud(QWidget* editor) {
  QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(editor)->textInterface();
  return text == nullptr ? QStringLiteral("(no text interface)") : text->text(0, text->characterCount());
}

// The editor's text as it holds it, its lines' ends as in the file and its
// no-break spaces kept, as the window saves it and a screen reader reads it.
QString Held(const QPlainTextEdit* editor) {
  QString raw = editor->document()->toRawText();
  raw.replace(QChar::ParagraphSeparator, u'\n');
  return raw;
}

QByteArray SavedForm(const QPlainTextEdit* editor) { return Held(editor).toUtf8(); }

// A source of `questions` questions after a comment line of `first`
// characters.
QByteArray SourceWithALongFirstLine(qsizetype first, int questions) {
  QString text = QStringLiteral("// ") + QString(first - 3, u'ж') + u'\n';
  for (int n = 1; n <= questions; ++n) {
    text += QStringLiteral(
                "Вопрос %1: какая река самая длинная в\u00a0Европе, от истока до устья? "
                "{=Волга ~Дон\t~Обь ~Дунай}\n\n")
                .arg(n);
  }
  return text.toUtf8();
}

// What happened on the turns of the event loop while a text was being shown.
struct Meanwhile {
  int partTurns = 0;              // the editor held a beginning of the text, not all of it
  bool readOnly = true;           // on each of those
  bool readAloud = true;          // and a screen reader read what it held
  std::function<void()> atFirst;  // done on the first of them
};

// Counts the turns on which the editor holds more than nothing and less
// than `length` characters, until the timer goes.
std::unique_ptr<QTimer> Watch(QPlainTextEdit* editor, qsizetype length, Meanwhile& seen) {
  auto timer = std::make_unique<QTimer>();
  QObject::connect(timer.get(), &QTimer::timeout, [editor, length, &seen] {
    const qsizetype held = editor->document()->characterCount() - 1;
    if (held <= 0 || held >= length) return;
    ++seen.partTurns;
    seen.readOnly = seen.readOnly && editor->isReadOnly();
    seen.readAloud = seen.readAloud && ReadAloud(editor) == Held(editor);
    if (seen.atFirst) std::exchange(seen.atFirst, {})();
  });
  timer->start(0);
  return timer;
}

}  // namespace

class TeacherLargeSourceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;

 private slots:
  void initTestCase() { QVERIFY(quiz::teacher_tests::UseOwnHomeAndScreenReader(home_)); }

  // A large source is set into the editor a piece at each turn of the
  // event loop: the window answers meanwhile, the editor is read-only and
  // read aloud as it is, a key typed then changes nothing, and at the end
  // it holds the file byte for byte, editable, with nothing to undo.
  void aLargeSourceIsShownInPiecesWhileTheWindowAnswers() {
    QTemporaryDir folder;
    const qsizetype piece = quiz::teacher::PiecewiseText::kPieceLength;
    const int questions = static_cast<int>(4 * piece / 100);
    // Its first line as long as an editable line may be, and parted by pieces as any may be.
    const QByteArray bytes = SourceWithALongFirstLine(quiz::teacher::kLongestEditableLine, questions);
    const QString source = folder.filePath(QStringLiteral("large.gift"));
    WriteFile(source, bytes.toStdString());
    const qsizetype length = QString::fromUtf8(bytes).size();
    QVERIFY(length > 3 * piece);
    Window w;
    QPlainTextEdit* editor = w.window.sourceText;
    Meanwhile seen;
    seen.atFirst = [editor] {
      editor->setFocus();
      QTest::keyClick(editor, Qt::Key_A);
    };
    const auto watch = Watch(editor, length, seen);
    w.Open(source);
    QVERIFY2(seen.partTurns >= 3, qPrintable(QString::number(seen.partTurns)));
    QVERIFY(seen.readOnly);
    QVERIFY(seen.readAloud);
    QCOMPARE(SavedForm(editor), bytes);
    QCOMPARE(ReadAloud(editor), QString::fromUtf8(bytes));
    QVERIFY(!editor->isReadOnly());
    QVERIFY(!editor->document()->isUndoAvailable());
    QVERIFY(!w.window.windowTitle().endsWith(u'*'));
    QVERIFY2(NameOf(w.window.statusLine).isEmpty(), qPrintable(NameOf(w.window.statusLine)));
    w.WaitForCheck();
    const QString summary = NameOf(w.window.summary);
    QVERIFY2(summary.startsWith(QString::number(questions) + u' ') && summary.endsWith(QStringLiteral("ошибок нет")),
             qPrintable(summary));
    // One key typed is one edit undone, the text as read again.
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A);
    QVERIFY(w.window.windowTitle().endsWith(u'*'));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(SavedForm(editor), bytes);
    QVERIFY(!editor->document()->isUndoAvailable());
  }

  // A long line is never parted between the halves of a character written
  // with two, where a piece would end between them.
  void aPieceOfALongLineNeverPartsACharacter() {
    const qsizetype piece = quiz::teacher::kShownLinePiece;
    const QString emoji = QString::fromUtf8("😀");
    const QString text = QString(piece - 1, u'ж') + emoji + QString(quiz::teacher::kLongestEditableLine, u'ж');
    const quiz::teacher::ShownLines shown = quiz::teacher::ForShowing(text);
    QVERIFY2(shown.text.contains(emoji), "an emoji parted");
    QCOMPARE(shown.text.indexOf(u'\n'), piece - 1);
    QCOMPARE(QString(shown.text).remove(u'\n'), text);
    QCOMPARE(shown.length, text.size());
  }

  // A source with a line too long to edit is shown read-only, each long
  // line in pieces of the editor's own lines that carry no number; the
  // remarks' lines are the file's, and a jump to one finds it.
  void aLineTooLongToEditIsShownInNumberlessPieces() {
    QTemporaryDir folder;
    const qsizetype piece = quiz::teacher::kShownLinePiece;
    const QString longLine = QStringLiteral("// ") + QString(quiz::teacher::kLongestEditableLine + 10, u'ж');
    const QString text =
        longLine + QStringLiteral("\n\nГде Волга? {=в России ~в Африке}\n\nГде Нил?\n{~в России ~в Азии}\n");
    const QString source = folder.filePath(QStringLiteral("long-line.gift"));
    WriteFile(source, text.toStdString());
    Window w;
    w.Open(source);
    w.WaitForCheck();
    auto* editor = static_cast<quiz::teacher::LineNumberedEditor*>(w.window.sourceText);
    QVERIFY(editor->isReadOnly());
    const QString note = NameOf(w.window.documentNote);
    QVERIFY2(w.window.documentNote->isVisible() &&
                 note.contains(QStringLiteral("длиннее %1 знаков")
                                   .arg(QLocale(QLocale::Russian).toString(quiz::teacher::kLongestEditableLine))),
             qPrintable(note));
    QCOMPARE(ReadAloud(editor), Held(editor));
    // Each piece a numberless line, the file's lines joined again from them.
    QString joined;
    QList<int> numbers;
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
      QVERIFY2(block.length() - 1 <= piece, qPrintable(QString::number(block.length())));
      const int line = editor->LineOfBlock(block.blockNumber());
      numbers.push_back(line);
      joined += (line > 0 && block.blockNumber() > 0 ? QStringLiteral("\n") : QString()) + block.text();
    }
    QCOMPARE(joined, text);
    // The long line's pieces after its first, then the blank line and the question.
    QList<int> expected{1};
    for (qsizetype more = (longLine.size() - 1) / piece; more > 0; --more) expected.push_back(0);
    expected += {2, 3};
    QCOMPARE(numbers.mid(0, expected.size()), expected);
    // The remark of the question without a right answer, on line 6 of the file.
    const QList<QStringList> problems = ReadTable(w.window.problemsView);
    const auto sixth = std::find_if(problems.begin(), problems.end(),
                                    [](const QStringList& row) { return row[0] == QStringLiteral("6"); });
    QVERIFY2(sixth != problems.end(), qPrintable(NameOf(w.window.summary)));
    w.window.problemsView->setFocus();
    w.window.problemsView->setCurrentIndex(
        w.window.problemsView->model()->index(static_cast<int>(sixth - problems.begin()), 0));
    QTest::keyClick(w.window.problemsView, Qt::Key_Return);
    QCOMPARE(editor->LineOfBlock(editor->textCursor().blockNumber()), 6);
    QCOMPARE(editor->textCursor().block().text(), QStringLiteral("{~в России ~в Азии}"));
  }

  // A file opened while another is being shown replaces it: the pieces
  // of the first left are dropped.
  void aFileOpenedWhileAnotherIsShownReplacesIt() {
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("first.gift"));
    WriteFile(first, SourceWithALongFirstLine(200, 40).toStdString());
    const QString second = QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.gift");
    Window w;
    w.window.SetShownPieceLength(100);
    Meanwhile seen;
    seen.atFirst = [&w, second] {
      w.dialogs.answers.push_back(second);
      QTest::keyClick(&w.window, Qt::Key_O, Qt::ControlModifier);
    };
    const auto watch = Watch(w.window.sourceText, QString::fromUtf8(SourceWithALongFirstLine(200, 40)).size(), seen);
    w.Open(first);
    w.window.FinishOpening();
    QVERIFY(seen.partTurns > 0);
    QCOMPARE(SavedForm(w.window.sourceText), QByteArray::fromStdString(ReadFile(second)));
    QVERIFY(!w.window.sourceText->isReadOnly());
    QVERIFY2(w.window.windowTitle().endsWith(QStringLiteral("geography.gift")), qPrintable(w.window.windowTitle()));
    QVERIFY2(NameOf(w.window.statusLine).isEmpty(), qPrintable(NameOf(w.window.statusLine)));
  }

  // A source longer than the window edits is shown whole, read-only, with
  // a note that says why and where to edit it; it is checked, and its test
  // saved, from the file's text. A shorter one opened next is editable.
  void aSourceTooLargeToEditIsShownReadOnlyWithANote() {
    QTemporaryDir folder;
    const QByteArray bytes = SourceWithALongFirstLine(300, 20);
    const QString source = folder.filePath(QStringLiteral("large.gift"));
    WriteFile(source, bytes.toStdString());
    Window w;
    w.window.SetLargestEditable(1'000);
    w.window.SetShownPieceLength(256);
    w.Open(source);
    w.WaitForCheck();
    QPlainTextEdit* editor = w.window.sourceText;
    QCOMPARE(SavedForm(editor), bytes);
    QVERIFY(editor->isReadOnly());
    QVERIFY(w.window.documentNote->isVisible());
    const QString note = NameOf(w.window.documentNote);
    QVERIFY2(note.contains(QStringLiteral("только показан")) && note.contains(QStringLiteral("1\u00a0000")) &&
                 note.contains(QLocale(QLocale::Russian).toString(QString::fromUtf8(bytes).size())),
             qPrintable(note));
    QVERIFY(!w.window.saveTextButton->isEnabled());
    QCOMPARE(NameOf(w.window.summary), QStringLiteral("20 вопросов, ошибок нет"));
    // Read by the keys as an editable text is, the caret line by line.
    editor->setFocus();
    QAccessibleTextInterface* read = QAccessible::queryAccessibleInterface(editor)->textInterface();
    QCOMPARE(read->cursorPosition(), 0);
    QTest::keyClick(editor, Qt::Key_Down);
    QCOMPARE(read->cursorPosition(), 301);
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(read->cursorPosition(), QString::fromUtf8(bytes).size());
    QTest::keyClick(editor, Qt::Key_A);
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(ReadFile(source), bytes.toStdString());
    const QString key = folder.filePath(QStringLiteral("large.key"));
    w.dialogs.answers.push_back(key);
    QTest::keyClick(&w.window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join(u'\n')));
    QCOMPARE(ReadFile(key).size(), std::size_t{20 * 256});
    const QString shorter = folder.filePath(QStringLiteral("shorter.gift"));
    WriteFile(shorter, "Где Волга? {=в России ~в Африке}\n");
    w.Open(shorter);
    QVERIFY(!editor->isReadOnly());
    QVERIFY(!w.window.documentNote->isVisible());
    QVERIFY(w.window.saveTextButton->isEnabled());
  }

  // A test is made and saved off the window's thread: while each piece of
  // that work is held, the window answers, says what it does, and holds
  // back a key, a second Ctrl+S and a close; once done, the test is saved
  // as if nothing had been pressed.
  void aTestIsMadeAndSavedAsideWhileTheWindowAnswers() {
    QTemporaryDir folder;
    const std::string bytes = ReadFile(QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.gift"));
    Window w;
    const QString source = w.OpenWritten(folder, QStringLiteral("geography.gift"), bytes);
    QSemaphore answered;
    std::atomic<int> works = 0, heldInVain = 0;
    w.window.SetBeforeWorkAside([&] {
      ++works;
      if (!answered.tryAcquire(1, 60'000)) ++heldInVain;  // the window never turned: it would hang
    });
    QStringList saidMeanwhile;
    bool closed = false;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
      if (works.load() <= saidMeanwhile.size()) return;
      saidMeanwhile.push_back(NameOf(w.window.statusLine));
      QTest::keyClick(w.window.sourceText, Qt::Key_A);
      QTest::keyClick(&w.window, Qt::Key_S, Qt::ControlModifier);
      closed = closed || w.window.close();
      answered.release();
    });
    turns.start(0);
    const QString key = folder.filePath(QStringLiteral("geography.key"));
    w.dialogs.answers.push_back(key);
    const auto askedBefore = w.dialogs.asked.size();
    w.window.sourceText->setFocus();
    QTest::keyClick(&w.window, Qt::Key_S, Qt::ControlModifier);
    turns.stop();
    QCOMPARE(heldInVain.load(), 0);
    QCOMPARE(saidMeanwhile, QStringList({QStringLiteral("Тест собирается…"), QStringLiteral("Тест собирается…"),
                                         QStringLiteral("Тест сохраняется…")}));
    QVERIFY(!closed);
    QVERIFY(w.window.isVisible());
    QCOMPARE(w.dialogs.asked.size(), askedBefore + 1);
    QCOMPARE(SavedForm(w.window.sourceText).toStdString(), bytes);
    QVERIFY(!w.window.windowTitle().endsWith(u'*'));
    QCOMPARE(ReadFile(key).size(), std::size_t{12 * 256});
    QVERIFY2(NameOf(w.window.statusLine).startsWith(QStringLiteral("Тест сохранён: ")),
             qPrintable(NameOf(w.window.statusLine)));
    QCOMPARE(ReadFile(source), bytes);
  }

  // A test's text shown the other way ("Показать как") is made off the
  // window's thread, as long as the test is: the work is seen there.
  void aTestsTextShownAnotherWayIsMadeAside() {
    Window w;
    w.Open(QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.key"));
    QList<bool> onTheWindowsThread;
    w.window.SetBeforeWorkAside(
        [&] { onTheWindowsThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread()); });
    w.window.keyShownAs->setFocus();
    QTest::keyClick(w.window.keyShownAs, Qt::Key_Down);
    QCOMPARE(onTheWindowsThread, QList<bool>({false}));
    QVERIFY(w.window.sourceText->toPlainText().contains(QStringLiteral("=Волга")));
  }

  // Past a thousand remarks each row is two lines high, not measured, its
  // remark whole in its cell for a screen reader and in the status line
  // once current; a test of few remarks is wrapped whole again.
  void manyRemarksAreRowsOfTwoLinesEachReadWhole() {
    QTemporaryDir folder;
    const auto remarks = [](int count) {
      std::string source;
      for (int n = 1; n <= count; ++n) source += "Вопрос " + std::to_string(n) + "? {~да ~нет}\n\n";
      return source;
    };
    Window w;
    w.window.resize(1000, 700);
    const int many = static_cast<int>(TeacherWindow::kMostRemarksSized) + 1;
    w.OpenWritten(folder, QStringLiteral("many.gift"), remarks(many));
    QTableView* view = w.window.problemsView;
    QCOMPARE(view->model()->rowCount(), many);
    const int lines = view->fontMetrics().lineSpacing();
    const int twoLines = view->rowHeight(0);
    QVERIFY2(twoLines >= 2 * lines && view->rowHeight(many - 1) == twoLines, qPrintable(QString::number(twoLines)));
    QCOMPARE(view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    const QString remark = view->model()->index(many - 1, 3).data().toString();
    QCOMPARE(ReadTable(view).back()[3], remark);
    QVERIFY2(NameOf(w.window.statusLine).endsWith(remark), qPrintable(NameOf(w.window.statusLine)));
    w.OpenWritten(folder, QStringLiteral("few.gift"), remarks(2));
    // Measured again, as tall as its wrapped text.
    QCOMPARE(view->verticalHeader()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    QCOMPARE(view->rowHeight(0), static_cast<QAbstractItemView*>(view)->sizeHintForRow(0));
  }
};

QTEST_MAIN(TeacherLargeSourceTest)
#include "large_source_test.moc"
