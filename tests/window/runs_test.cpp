// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests of runs on the sample test: by the mouse in both programs,
// refused lists, a press with no option chosen, and whole runs by keys
// alone.

#include <QAccessible>
#include <QApplication>
#include <QtTest>

#include "desktop/student_look.h"
#include "tests/support/window_driver.h"
#include "tests/window/window_test_helpers.h"

using quiz::testing::BothPrograms;
using quiz::testing::kSampleAnswers;
using quiz::testing::kSampleKey;
using quiz::testing::Press;
using quiz::testing::TypeKeys;
using quiz::testing::Window;
using quiz::window::TForm1;

class WindowRunsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { quiz::desktop::SubstituteDesignFonts(); }

  void trainingRunOnTheSampleTest() {
    Window window(QStringLiteral("training"));
    TForm1& form = window.form;
    window.Load(kSampleKey);
    QVERIFY(window.dialogs.errors.empty());
    for (QWidget* revealed : std::initializer_list<QWidget*>{form.Edit2, form.Ra1, form.Ra4, form.Button3}) {
      QVERIFY(revealed->isVisible());
    }
    QVERIFY(form.Memo1->toPlainText().isEmpty());
    QCOMPARE(form.State().tab.ColumnCount(), 13);

    window.Start(QStringLiteral("1-12"));
    QVERIFY(form.Label1->isVisible());
    QVERIFY(form.Button2->isVisible());
    QVERIFY(!form.tb->isVisible());
    QCOMPARE(form.Label1->text(), QStringLiteral("Вопрос№1"));
    QVERIFY(form.Memo1->toPlainText().startsWith(QStringLiteral("Вопрос№1\nКакая река")));

    window.Answer(QChar(u'а'));  // wrong: the same question again
    QCOMPARE(form.Label2->text(), QStringLiteral("Неправильно"));
    QCOMPARE(form.Label2->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(form.Label1->text(), QStringLiteral("Вопрос№1"));
    for (QRadioButton* option : {form.Ra1, form.Ra2, form.Ra3, form.Ra4}) QVERIFY(!option->isChecked());

    window.Answer(kSampleAnswers[0]);
    QCOMPARE(form.Label2->text(), QStringLiteral("Правильно"));
    QCOMPARE(form.Label2->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QCOMPARE(form.Label1->text(), QStringLiteral("Вопрос№2"));
    QVERIFY(form.Memo1->toPlainText().startsWith(QStringLiteral("Вопрос№2\nСтолица Австралии")));

    for (int question = 2; question <= 12; ++question) window.Answer(kSampleAnswers[question - 1]);
    QVERIFY(!form.Button2->isVisible());
    QVERIFY(!form.Label1->isVisible());
    QVERIFY(form.Label3->isVisible());
    QCOMPARE(form.Label3->text(), QString());
    QCOMPARE(form.State().Position, 0);
  }

  void examRunOnTheSampleTest() {
    Window window(QStringLiteral("exam"));
    TForm1& form = window.form;
    window.Load(kSampleKey);
    window.Start(QStringLiteral("1-12"));
    QVERIFY(form.tb->isVisible());
    for (int question = 1; question <= 12; ++question) {
      window.Answer(question <= 9                                 ? kSampleAnswers[question - 1]
                    : QChar(u'а') == kSampleAnswers[question - 1] ? QChar(u'б')
                                                                  : QChar(u'а'));
      if (question < 12) QCOMPARE(form.Label2->text(), QString());  // no verdicts in an exam
    }
    QCOMPARE(form.Label2->text(), QStringLiteral("Из  12 вопросов правильно   9"));
    QCOMPARE(form.Label3->text(), QStringLiteral("Оценка 4"));
    QVERIFY(form.tb->isVisible());
    QCOMPARE(form.tb->CellText(1, 0), QStringLiteral("1"));
    QCOMPARE(form.tb->CellText(1, 1), QString(kSampleAnswers[0]));
    QCOMPARE(form.tb->CellText(12, 0), QStringLiteral("12"));
    QCOMPARE(form.Label2->width(), form.Label2->fontMetrics().horizontalAdvance(form.Label2->text()));
  }

  void aListAboveTheTestsSizeIsRefusedInTheMessageDialog() {
    Window window(QStringLiteral("training"));
    window.Load(kSampleKey);
    window.Start(QStringLiteral("5,13"));
    QCOMPARE(window.dialogs.messages.size(), std::size_t{1});
    QCOMPARE(window.dialogs.messages[0].first, QStringLiteral("Title"));
    QCOMPARE(window.dialogs.messages[0].second,
             QStringLiteral("Не правильно введены номера вопросов( в тесте всего 12 вопросов )."));
    QVERIFY(!window.form.Button2->isVisible());
    QVERIFY(!window.form.Label1->isVisible());
  }

  // A refused list or range, whatever was on show, leaves the question area
  // as it was before the press.
  void aRefusedListLeavesTheQuestionAreaAsItWas() {
    Window window(QStringLiteral("exam"));
    TForm1& form = window.form;
    window.Load(kSampleKey);
    const QString atLoad = form.Memo1->toPlainText();
    for (const QString& typed : {QStringLiteral("1-1213"), QStringLiteral("0-3"), QStringLiteral("13"),
                                 QStringLiteral("12-1"), QStringLiteral("0,3")}) {
      window.Start(typed);
      QCOMPARE(form.Memo1->toPlainText(), atLoad);
    }
    window.Start(QStringLiteral("1-3"));
    window.Answer(kSampleAnswers[0]);
    const QString midRun = form.Memo1->toPlainText();
    QVERIFY(midRun.startsWith(QStringLiteral("Вопрос№2")));
    const std::size_t messages = window.dialogs.messages.size();
    for (const QString& typed : {QStringLiteral("1-1213"), QStringLiteral("0-3"), QStringLiteral("5,13")}) {
      window.Start(typed);
      QCOMPARE(form.Memo1->toPlainText(), midRun);
      QVERIFY(!form.Button2->isVisible() && !form.Label1->isVisible());
    }
    QCOMPARE(window.dialogs.messages.size(), messages + 3);
  }

  // A press with no option chosen asks for one, in words a screen reader
  // reads, and the run stays where it was.
  void aPressWithNoOptionAsksForOne() {
    Window window(QStringLiteral("exam"));
    TForm1& form = window.form;
    window.Load(kSampleKey);
    window.Start(QStringLiteral("1-2"));
    Press(Qt::Key_Return);  // on the first option, none chosen
    Press(Qt::Key_Return);
    QCOMPARE(form.State().Position, 0);
    QCOMPARE(form.Label1->text(), QStringLiteral("Вопрос№1"));
    QCOMPARE(form.Label2->text(), QString());
    const QString hint = QStringLiteral("Выберите вариант ответа: а, б, в или г");
    QCOMPARE(form.Hint->text(), hint);
    QCOMPARE(QAccessible::queryAccessibleInterface(form.Hint)->text(QAccessible::Name), hint);
    TypeKeys(QString(kSampleAnswers[0]));
    QCOMPARE(form.Hint->text(), QString());  // followed
    Press(Qt::Key_Return);
    QCOMPARE(form.Label1->text(), QStringLiteral("Вопрос№2"));
  }

  void aWholeRunByKeysAlone_data() { BothPrograms(); }

  // Load, start, answer every question, read the end and start again, with
  // no click: each answer is two presses, a letter or digit and Enter.
  void aWholeRunByKeysAlone() {
    QFETCH(QString, program);
    const bool training = program == QLatin1String("training");
    Window window(program);
    TForm1& form = window.form;
    window.dialogs.answers.push_back(kSampleKey);

    QCOMPARE(QApplication::focusWidget(), form.Button5);
    Press(Qt::Key_Return);
    QCOMPARE(window.dialogs.asked.size(), std::size_t{1});
    QCOMPARE(QApplication::focusWidget(), form.Edit2);
    TypeKeys(QStringLiteral("1-12"));
    Press(Qt::Key_Enter);  // the keypad's Enter
    QVERIFY(form.Button2->isVisible());

    for (int question = 1; question <= 12; ++question) {
      QCOMPARE(QApplication::focusWidget(), form.Ra1);
      const QChar right = kSampleAnswers[question - 1];
      if (question == 1) {  // a wrong answer first
        TypeKeys(right == QChar(u'а') ? QStringLiteral("б") : QStringLiteral("а"));
        Press(Qt::Key_Return);
        if (training) QCOMPARE(form.Label1->text(), QStringLiteral("Вопрос№1"));
        if (!training) continue;
        QCOMPARE(QApplication::focusWidget(), form.Ra1);
      }
      TypeKeys(QString(right));
      Press(Qt::Key_Return);
    }
    QVERIFY(!form.Button2->isVisible());
    QCOMPARE(form.Label3->text(), training ? QString() : QStringLiteral("Оценка 5"));  // 11 of 12
    QCOMPARE(QApplication::focusWidget(), form.Edit2);
    QVERIFY(form.Edit2->hasSelectedText());  // the next numbers replace the old ones

    // A second run, answered with digits and with the keys that type а-г in
    // the Russian layout as the Latin one reads them.
    TypeKeys(QStringLiteral("3-6"));
    Press(Qt::Key_Return);
    const QString latin = QStringLiteral("f,du");
    for (int question = 3; question <= 6; ++question) {
      const auto index = QStringLiteral("абвг").indexOf(kSampleAnswers[question - 1]);
      TypeKeys(question % 2 == 1 ? QString::number(index + 1) : QString(latin[index]));
      Press(Qt::Key_Return);
    }
    QVERIFY(!form.Button2->isVisible());
    QCOMPARE(form.Label3->text(), training ? QString() : QStringLiteral("Оценка 5"));

    // Tab (Ctrl+Tab out of the question area, where Tab types a tab) goes
    // round every shown control, the log included, and gets stuck in none.
    QList<QWidget*> visited;
    for (int press = 0; press < 24; ++press) {
      Press(Qt::Key_Tab, QApplication::focusWidget() == form.Memo1 ? Qt::ControlModifier : Qt::NoModifier);
      visited.push_back(QApplication::focusWidget());
    }
    for (QWidget* control : std::initializer_list<QWidget*>{form.Memo1, form.Button5, form.Edit2, form.Button3}) {
      QVERIFY2(visited.contains(control), qPrintable(control->objectName()));
    }
    // The options are one stop, as a group of radio buttons is.
    QVERIFY(std::ranges::any_of(visited, [&form](QWidget* w) { return qobject_cast<QRadioButton*>(w) != nullptr; }));
    QCOMPARE(visited.contains(form.tb), !training);
    for (qsizetype i = 1; i < visited.size(); ++i) QVERIFY(visited[i] != visited[i - 1]);
  }

  void arrowKeysChooseAndTextBoxesKeepTheirLetters() {
    Window window(QStringLiteral("training"));
    TForm1& form = window.form;
    window.Load(kSampleKey);
    window.Start(QStringLiteral("1-12"));
    // With none chosen, Down chooses the first and Up the last.
    form.Ra1->setFocus();
    Press(Qt::Key_Up);
    QVERIFY(form.Ra4->isChecked());
    QCOMPARE(QApplication::focusWidget(), form.Ra4);
    form.ClearOption(quiz::Option::Ra4);
    form.Ra3->setFocus();
    Press(Qt::Key_Down);
    QVERIFY(form.Ra1->isChecked());
    QCOMPARE(QApplication::focusWidget(), form.Ra1);
    Press(Qt::Key_Down);
    QVERIFY(form.Ra2->isChecked());
    QCOMPARE(QApplication::focusWidget(), form.Ra2);
    Press(Qt::Key_Up);
    Press(Qt::Key_Up);
    QVERIFY(form.Ra4->isChecked());
    QCOMPARE(QApplication::focusWidget(), form.Ra4);

    // In a text box a letter or digit is typed, not chosen.
    form.Memo1->setFocus();
    TypeKeys(QStringLiteral("в1"));
    Press(Qt::Key_Tab);
    QVERIFY(form.Ra4->isChecked());
    QCOMPARE(QApplication::focusWidget(), form.Memo1);
    QVERIFY(form.Memo1->toPlainText().contains(QStringLiteral("в1\t")));
    Press(Qt::Key_Backtab, Qt::ControlModifier);
    QVERIFY(QApplication::focusWidget() != form.Memo1);
  }
};

QTEST_MAIN(WindowRunsTest)
#include "runs_test.moc"
