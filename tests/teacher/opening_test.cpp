// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests of how the teacher's page "Тест" opens a file: the open
// dialog's names of the kinds it reads, and a test shown as a teacher types
// it in a word processor, with GIFT a choice.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "teacher/line_numbered_editor.h"
#include "teacher/open_formats.h"
#include "teacher/piecewise_text.h"
#include "teacher/shown_lines.h"
#include "teacher/teacher_dialogs.h"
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

class TeacherOpeningTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;

 private slots:
  // The window's own boxes show a message as its characters: a name or a
  // quoted line that looks like markup is not rendered as markup.
  void itsBoxesShowTextAsItIs() {
    QWidget parent;
    quiz::teacher::ToolkitTeacherDialogs dialogs(&parent);
    const QString said = QStringLiteral("<b>тест</b>.gift: <i>строка</i>");
    const auto readTheBox = [&](bool* plain, QString* shown) {
      QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        *plain = box->textFormat() == Qt::PlainText;
        *shown = box->text();
        box->done(QMessageBox::No);
      });
    };
    for (int which = 0; which < 3; ++which) {
      bool plain = false;
      QString shown;
      readTheBox(&plain, &shown);
      if (which == 0) dialogs.ShowError(QStringLiteral("Учитель"), said);
      if (which == 1) dialogs.ShowMessage(QStringLiteral("Учитель"), said);
      if (which == 2) QVERIFY(!dialogs.Confirm(QStringLiteral("Учитель"), said));
      QVERIFY2(plain, qPrintable(QString::number(which)));
      QCOMPARE(shown, said);
    }
  }

  void initTestCase() { QVERIFY(quiz::teacher_tests::UseOwnHomeAndScreenReader(home_)); }

  // The open dialog names each file the window reads by its filter's name,
  // not by the system's type database, which takes a .key for a
  // presentation and a .gift for a C source.
  void theOpenDialogNamesEachFormatAsItsFilterDoes() {
    QTemporaryDir folder;
    const std::pair<QString, QString> files[] = {
        {QStringLiteral("geography.key"), QStringLiteral("Тест")},
        {QStringLiteral("geography.gift"), QStringLiteral("Текст теста GIFT")},
        {QStringLiteral("Контрольная.DOCM"), QStringLiteral("Документ Word с макросами")},
        {QStringLiteral("Контрольная.odt"), QStringLiteral("Документ OpenDocument")},
    };
    for (const auto& [name, type] : files) WriteFile(folder.filePath(name), "x");
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("obj")));
    quiz::teacher::FormatNamingIconProvider types;
    QFileDialog dialog;
    quiz::teacher::SetUpFileDialog(
        dialog, {FileChoice::Open, QStringLiteral("Открыть"), folder.path(), quiz::teacher::OpenFilters()}, &types);
    dialog.selectNameFilter(QStringLiteral("Все файлы (*)"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    QVERIFY(model != nullptr);
    for (const auto& [name, type] : files) {
      const QModelIndex file = model->index(folder.filePath(name), 2);
      QTRY_COMPARE(model->data(file).toString(), type);
    }
    QTRY_COMPARE(model->data(model->index(folder.filePath(QStringLiteral("obj")), 2)).toString(),
                 QStringLiteral("Папка"));
    // Each type whole in its column.
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* list = dialog.findChild<QTreeView*>();
    QVERIFY(list != nullptr);
    const int widest = list->fontMetrics().horizontalAdvance(QStringLiteral("Документ Word с макросами"));
    QTRY_VERIFY2(list->columnWidth(2) > widest, qPrintable(QString::number(list->columnWidth(2))));
  }

  // A test opens as the teacher would type it in a word processor, its
  // GIFT a choice away; either is saved as a source that makes the same test.
  void aKeyOpensReadOnlyAsTypedInADocumentWithGiftAChoiceAndTheStudentsView() {
    Window w;
    w.Open(QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.key"));
    QCOMPARE(w.window.OpenedKind(), TeacherWindow::Kind::Key);
    QVERIFY(w.window.sourceText->isReadOnly());
    QVERIFY(w.window.keyShownAs->isVisible());
    const QString layout = w.window.sourceText->toPlainText();
    QVERIFY2(layout.startsWith(QStringLiteral("1. Какая река самая длинная в Европе?\nа) Дунай\nб) Волга\n")),
             qPrintable(layout));
    QVERIFY2(layout.contains(QStringLiteral("\n\nОтветы\n1-б, 2-в, ")), qPrintable(layout));
    QVERIFY(!layout.contains(u'{'));
    w.window.keyShownAs->setFocus();
    QTest::keyClick(w.window.keyShownAs, Qt::Key_Down);
    QVERIFY(w.window.sourceText->toPlainText().contains(QStringLiteral("=Волга")));
    QTemporaryDir folder;
    for (const QString& name : {QStringLiteral("geography.gift"), QStringLiteral("geography.txt")}) {
      if (name.endsWith(QStringLiteral(".txt"))) {
        w.Open(QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.key"));
        QCOMPARE(w.window.keyShownAs->currentIndex(), 0);
      }
      const QString saved = folder.filePath(name);
      w.dialogs.answers.push_back(saved);
      QTest::mouseClick(w.window.saveTextButton, Qt::LeftButton);
      w.window.FinishOpening();  // the saved text opens, read on a thread of its own
      QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join(u'\n')));
      QCOMPARE(w.dialogs.asked.back().start, QStringLiteral(QUIZ_EXAMPLES_DIR "/") + name);
      if (name.endsWith(QStringLiteral(".txt"))) QCOMPARE(QString::fromStdString(ReadFile(saved)), layout);
      QCOMPARE(w.window.OpenedKind(), TeacherWindow::Kind::TextSource);
      w.WaitForCheck();
      QCOMPARE(NameOf(w.window.summary), QStringLiteral("12 вопросов, ошибок нет"));
    }
    w.Open(QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.key"));
    QCOMPARE(NameOf(w.window.summary), QStringLiteral("12 вопросов, ошибок нет"));
    QCOMPARE(NameOf(w.window.saveTextButton), QStringLiteral("Сохранить текст как…"));
    w.window.questionsView->setFocus();
    w.window.questionsView->setCurrentIndex(w.window.questionsView->model()->index(0, 0));
    const QString shown = w.window.studentView->toPlainText();
    QVERIFY2(shown.startsWith(QStringLiteral("Вопрос№1\n")), qPrintable(shown));
    QVERIFY(shown.contains(QStringLiteral("\nб) Волга\n")));
    QCOMPARE(w.window.studentView->font().family(), QStringLiteral("MS Sans Serif"));
  }

  // A test the document's layout cannot hold (an option that begins with
  // "+", which the layout reads as a mark) is shown as GIFT, and the choice
  // of the layout says why it is not there.
  // A file whose encoding is not told for sure is refused with advice the
  // window can follow: it has no option to name an encoding.
  void anEncodingRefusalAdvisesWhatTheWindowOffers() {
    QTemporaryDir folder;
    Window w;
    // Windows-1251 capitals, Latin-1 French, zero bytes on both sides,
    // UTF-16 cut by a byte, and lines in two encodings.
    const struct {
      const char* name;
      std::string bytes;
    } files[] = {
        {"capitals.txt",
         "\x7E\xCF\xC5\xD0\xC5\xC2\xCE\xC6\xD3\x20\xCD\xC5\xC1\xCE\xCB\xDC\xD8\xD3\xDE\x20\xD1\xD3\xCC\xCC\xD3;\n"},
        {"french.txt", "O\xF9 est la gare? {=\xC0 gauche ~\xC0 droite ~Tout droit}\n"},
        {"zeros.txt", std::string("\x7F"
                                  "ELF\x02\x01\x01\x00\x00\x00",
                                  10)},
        {"utf16.txt", std::string("\x04\x3E\x04\x3F\x04\x40\x04\x3E\x04\x41\x04\x3F\x00\x20\x00\x7B\x00\x3D\x00"
                                  "\x34\x04\x30\x04\x20\x00\x7E\x00\x3D\x04\x35\x04\x42\x04\x7D\x00\x0A\x00",
                                  37)},
        {"mixed.txt", "Вопрос? {=да ~нет}\n\xC5\xF9\xB8? {=\xE4\xE0 ~\xED\xE5\xF2}\n"},
    };
    for (const auto& file : files) {
      const QString path = folder.filePath(QString::fromUtf8(file.name));
      WriteFile(path, file.bytes);
      w.Open(path);
      QVERIFY2(!w.dialogs.errors.isEmpty(), file.name);
      const QString said = w.dialogs.errors.back();
      QVERIFY2(!said.contains(QStringLiteral("--encoding")) && said.contains(QStringLiteral("UTF-8")),
               qPrintable(said));
      w.dialogs.errors.clear();
    }
  }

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
    QVERIFY2(w.window.documentNote->isVisible() && note.contains(QStringLiteral("длиннее 8\u00a0192 знаков")),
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
    QCOMPARE(numbers.mid(0, 5), QList<int>({1, 0, 0, 2, 3}));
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

  void aKeyTheLayoutCannotHoldIsShownAsGift() {
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("signs.gift"));
    // A "+" before a word would read back as the layout's mark of the right option.
    WriteFile(source, "Чего в море больше? {=+много воды ~мало воды}\n");
    const QString key = folder.filePath(QStringLiteral("signs.key"));
    QProcess quiztool;
    quiztool.start(QStringLiteral(QUIZTOOL), {QStringLiteral("make"), source, key});
    QVERIFY(quiztool.waitForFinished());
    QCOMPARE(quiztool.exitCode(), 0);
    Window w;
    w.Open(key);
    QCOMPARE(w.window.keyShownAs->currentIndex(), 1);
    QVERIFY2(w.window.sourceText->toPlainText().contains(QStringLiteral("=+много воды")),
             qPrintable(w.window.sourceText->toPlainText()));
    w.window.keyShownAs->setCurrentIndex(0);
    QCOMPARE(w.window.keyShownAs->currentIndex(), 1);
    QVERIFY2(NameOf(w.window.statusLine).contains(QStringLiteral("нельзя показать как в документе")),
             qPrintable(NameOf(w.window.statusLine)));
    QVERIFY(w.window.sourceText->toPlainText().contains(QStringLiteral("=+много воды")));
  }
};

QTEST_MAIN(TeacherOpeningTest)
#include "opening_test.moc"
