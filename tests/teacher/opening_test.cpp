// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests of how the teacher's page "Тест" opens a file: the open
// dialog's names of the kinds it reads, and a test shown as a teacher types
// it in a word processor, with GIFT a choice.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include "teacher/open_formats.h"
#include "teacher/teacher_dialogs.h"
#include "tests/teacher/teacher_fixture.h"

// The fixture's window, dialogs and readings.
using namespace quiz::teacher_tests;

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
