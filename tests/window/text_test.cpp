// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests of the text the window holds: characters beyond the code
// page, pastes into the number box, and the question area's long lines and
// many short ones, shown in blocks the text area can lay out and read back
// byte for byte.

#include <QApplication>
#include <QClipboard>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include "desktop/student_look.h"
#include "desktop/text_codec.h"
#include "tests/support/window_driver.h"
#include "tests/window/window_test_helpers.h"

using quiz::testing::kSampleKey;
using quiz::testing::Window;
using quiz::window::TForm1;

class WindowTextTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { quiz::desktop::SubstituteDesignFonts(); }

  void typedCharactersOutsideTheCodePageBecomeQuestionMarks() {
    Window window(QStringLiteral("training"));
    window.Load(kSampleKey);
    window.Type(window.form.Edit2, QStringLiteral("1,2"));
    QKeyEvent tick(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("✓"));
    QApplication::sendEvent(window.form.Edit2, &tick);
    QCOMPARE(window.form.Text(quiz::TextBox::Edit2), std::string("1,2?"));
    // The minus sign has no byte of its own, and in the number box it is a dash.
    window.form.Edit2->setText(QStringLiteral("1") + QChar(0x2212) + QStringLiteral("3"));
    window.Click(window.form.Button3);
    QCOMPARE(window.form.Text(quiz::TextBox::Edit2), std::string("1-3"));
    QVERIFY(window.form.Button2->isVisible());
    QCOMPARE(window.form.State().EntryLimit, 4);
  }

  void aPasteIntoTheNumberBoxIsNeverCut() {
    Window window(QStringLiteral("training"));
    window.Load(kSampleKey);
    const QString numbers = QStringLiteral("1,").repeated(32801);  // 65,602 characters
    QApplication::clipboard()->setText(numbers);
    window.form.Edit2->selectAll();
    window.form.Edit2->paste();
    QCOMPARE(window.form.Edit2->text().size(), numbers.size());
    window.Click(window.form.Button3);
    QCOMPARE(window.dialogs.messages.size(), std::size_t{1});
    QCOMPARE(window.dialogs.messages[0].second,
             QStringLiteral("Не правильно введены номера вопросов( в тесте всего 12 вопросов )."));
    QVERIFY(!window.form.Button2->isVisible());
  }

  // A line of megabytes is shown broken into lines the text area can lay
  // out, and reads back joined, byte for byte.
  void aLongLineIsShownBrokenAndReadBackWhole() {
    Window window(QStringLiteral("training"));
    TForm1& form = window.form;
    std::string words;
    while (words.size() < 100'000) words += "\xF1\xEB\xEE\xE2\xEE \xA0";  // "слово", a blank, a no-break space
    const std::string unbroken(10'000, 'x');
    const std::string piece =
        "\xC2\xEE\xEF\xF0\xEE\xF1\xB9"
        "1\r\n" +
        words + "\r\n" + unbroken + "\r\n\r\nend";
    form.SetText(quiz::TextBox::Memo1, piece);
    const QTextDocument* document = form.Memo1->document();
    QVERIFY(document->blockCount() > 25);
    int longest = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
      longest = std::max(longest, static_cast<int>(block.text().size()));
    }
    QVERIFY(longest <= 2 * quiz::desktop::kLongestShownLine);
    QCOMPARE(form.Text(quiz::TextBox::Memo1), piece);

    // A line end typed inside a broken line is a line end of the text, where
    // it was typed: blocks 1 to 3 continue the long line that block 0 ends with.
    QTextCursor cursor(document->findBlockByNumber(3));
    cursor.movePosition(QTextCursor::EndOfBlock);
    form.Memo1->setTextCursor(cursor);
    QTest::keyClick(form.Memo1, Qt::Key_Return);
    QString before;
    for (int block = 0; block <= 3; ++block) before += document->findBlockByNumber(block).text();
    const std::size_t typedAt = quiz::desktop::MemoBytesFromText(before.replace(QChar::LineSeparator, u'\n')).size();
    QCOMPARE(form.Text(quiz::TextBox::Memo1), std::string(piece).insert(typedAt, "\r\n"));
  }

  // A million short lines share a few thousand blocks and read back whole.
  void manyShortLinesShareBlocksAndReadBackWhole() {
    Window window(QStringLiteral("training"));
    std::string piece;
    for (int line = 0; line < 20'000; ++line) piece += "line " + std::to_string(line) + (line % 3 ? "\r\n" : "\n");
    window.form.SetText(quiz::TextBox::Memo1, piece);
    QVERIFY(window.form.Memo1->document()->blockCount() < 100);
    std::string crLf;
    for (int line = 0; line < 20'000; ++line) crLf += "line " + std::to_string(line) + "\r\n";
    QCOMPARE(window.form.Text(quiz::TextBox::Memo1), crLf);
    QVERIFY(window.form.Memo1->toPlainText().startsWith(QStringLiteral("line 0\nline 1\n")));
  }
};

QTEST_MAIN(WindowTextTest)
#include "text_test.moc"
