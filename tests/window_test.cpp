// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests: the real window on the offscreen platform, driven by clicks
// and typing, with the modal dialogs answered by a script.

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>

#include "desktop/settings_values.h"
#include "desktop/student_look.h"
#include "desktop/text_codec.h"
#include "files/whole_file_writer.h"
#include "journal/identity.h"
#include "journal/journal_reader.h"
#include "tests/child_process.h"
#include "tests/window_driver.h"
#include "window/program_window.h"
#include "window/settings_files.h"

using quiz::testing::kSampleAnswers;
using quiz::testing::kSampleKey;
using quiz::testing::Window;
using quiz::window::TForm1;

namespace {

// A test's data: one row for each program.
void BothPrograms() {
  // The column has to exist before a row is added, and its name and type must match the
  // QFETCH(QString, program) of the tests that use these rows. Qt Test then runs such a test
  // twice, with the row's name in its report.
  QTest::addColumn<QString>("program");
  QTest::newRow("training") << QStringLiteral("training");
  QTest::newRow("exam") << QStringLiteral("exam");
}

// Key presses go where the focus is, as a student's do.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // The focused widget is looked up at the moment of the press, so a run of presses follows the
  // focus as the window moves it. Some widget must hold the focus when this is called.
  QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}
// Each character as the key that types it, Cyrillic ones included.
void TypeKeys(const QString& text) {
  // The focus is read again for each character, because typing one may move it. The key code is
  // the code of the upper-case character: "f" gives 0x46, which is Qt::Key_F, and "а" (U+0430)
  // gives 0x410. The event's text keeps the character as it was written, so lower case is typed as
  // lower case.
  for (const QChar c : text) {
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), static_cast<Qt::Key>(c.toUpper().unicode()),
                        QString(c), Qt::NoModifier);
  }
}

// QAccessible takes a plain function as its update handler, which can capture nothing, so what the
// handler hears is kept in this one list. It outlives a test run: a test that reads it must clear
// it first.
QList<std::pair<QObject*, QString>>& nameChanges() {
  static QList<std::pair<QObject*, QString>> changes;
  return changes;
}

// The name is read while the event is being handled, so the list keeps captions that a later
// change has replaced. Events of other kinds, and objects that have no accessible interface, are
// passed over.
void RecordNameChange(QAccessibleEvent* event) {
  if (event->type() != QAccessible::NameChanged) return;
  if (QAccessibleInterface* changed = event->accessibleInterface()) {
    nameChanges().push_back({event->object(), changed->text(QAccessible::Name)});
  }
}

// The model index that shows a cell of the grid's table.
QModelIndex IndexOf(quiz::window::StringGrid* grid, int column, int row) {
  // Columns here are counted as in the table, while the model leaves out a column shown as the row
  // header. With such a header TableColumn(0) is 1, so table column 2 is model column 1, and table
  // column 0 becomes -1, for which the model gives an invalid index.
  return grid->model()->index(row, column - grid->Model().TableColumn(0));
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, taking those ending in _data as
// the rows of the test they are named after. The object has no fields: a test builds its own
// Window, so what can pass from one test to the next is state of the process, such as the
// clipboard, the environment and the accessibility setting.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls the slot of this name once, before the first test, so the substitution is in
  // force for all windows built below. The layout test compares font families and the exam test
  // measures a caption's width in its font.
  void initTestCase() { quiz::desktop::SubstituteDesignFonts(); }

  // The name ties these rows to layoutAtStart: Qt Test finds them by the _data ending and runs the
  // test once for each.
  void layoutAtStart_data() { BothPrograms(); }

  void layoutAtStart() {
    QFETCH(QString, program);
    Window window(program);
    TForm1& form = window.form;
    QCOMPARE(form.size(), QSize(803, 578));
    QCOMPARE(form.windowTitle(), QStringLiteral("Тесты "));
    QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
    // Equal smallest and largest sizes are what keeps the window from being resized; the flags
    // above take away just the buttons.
    QCOMPARE(form.minimumSize(), form.maximumSize());

    // The geometry is relative to the window. isVisible is true only for a widget whose parents
    // are shown as well, so the table of expectations holds for a window already on screen.
    struct Expected {
      QWidget* widget;
      QRect geometry;
      bool visible;
    };
    // The two grids share the corner (8, 432) and the width 609, one 81 and the other 73 pixels
    // high, so they cover each other when both are shown. That is why their stacking order is
    // checked after the geometry.
    const Expected components[] = {
        {form.Label2, {80, 528, 5, 22}, true},     {form.Label3, {384, 528, 5, 22}, true},
        {form.Ra1, {664, 136, 113, 17}, false},    {form.Ra2, {664, 176, 113, 17}, false},
        {form.Ra3, {664, 216, 113, 17}, false},    {form.Ra4, {664, 256, 113, 17}, false},
        {form.tab, {8, 432, 609, 81}, false},      {form.Edit1, {648, 16, 97, 21}, false},
        {form.Button2, {656, 88, 145, 25}, false}, {form.tb, {8, 432, 609, 73}, false},
        {form.Memo1, {8, 88, 617, 329}, true},     {form.Button4, {648, 448, 121, 25}, false},
        {form.Button5, {24, 16, 129, 25}, true},   {form.Button8, {640, 400, 121, 25}, false},
        {form.Edit2, {312, 16, 121, 21}, false},   {form.Button3, {200, 16, 105, 25}, false},
        {form.Label1, {32, 56, 102, 22}, false},
    };
    for (const Expected& c : components) {
      QCOMPARE(c.widget->geometry(), c.geometry);
      QCOMPARE(c.widget->isVisible(), c.visible);
    }
    // Later components lie above earlier ones: tb above tab.
    const QObjectList& children = form.children();
    // Qt draws sibling widgets in the order of the parent's child list, so a higher index means
    // nearer to the viewer. Creating the grids in another order, or raising one, would change
    // this.
    QVERIFY(children.indexOf(form.tb) > children.indexOf(form.tab));

    QCOMPARE(form.Button5->text(), QStringLiteral("Загрузить тест"));
    QCOMPARE(form.Button3->text(), QStringLiteral("Номера вопросов"));
    QCOMPARE(form.Button2->text(), QStringLiteral("След. вопрос"));
    QCOMPARE(form.Button8->text(), QStringLiteral("Количество вопросов"));
    QCOMPARE(form.Button4->text(), QStringLiteral("Сохранить тест"));
    QCOMPARE(form.Label1->text(), QStringLiteral("Вопрос № 1"));
    // The number boxes start with a single space, not empty. The authoring test depends on it:
    // saving with Edit1 untouched is refused with an error that quotes this space.
    QCOMPARE(form.Edit2->text(), QStringLiteral(" "));
    QCOMPARE(form.Edit1->text(), QStringLiteral(" "));
    QCOMPARE(form.Text(quiz::TextBox::Memo1), std::string("\r\n"));
    for (QRadioButton* option : {form.Ra1, form.Ra2, form.Ra3, form.Ra4}) QVERIFY(!option->isChecked());

    QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(form.Button5->font().pixelSize(), 11);
    QCOMPARE(form.Memo1->font().pixelSize(), 19);
    for (QLabel* label : {form.Label1, form.Label2, form.Label3}) {
      QCOMPARE(label->font().family(), QStringLiteral("Times New Roman"));
      QCOMPARE(label->font().pixelSize(), 19);
      QVERIFY(label->font().bold());
    }
    // The layout is the same in both programs; the colours of the button's text and of the verdict
    // label are what depends on the program here.
    const bool training = program == QLatin1String("training");
    QCOMPARE(form.Button5->palette().color(QPalette::ButtonText), training ? QColor(0, 0, 255) : QColor(0, 0, 0));
    QCOMPARE(form.Label2->palette().color(QPalette::WindowText), training ? QColor(255, 0, 0) : QColor(0, 0, 0));
    QCOMPARE(form.Label1->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    QCOMPARE(form.palette().color(QPalette::Window), QColor(240, 240, 240));

    QCOMPARE(QApplication::focusWidget(), form.Button5);  // Enter opens the dialog
    // The order is that of the whole window, hidden controls included, because Qt's focus chain
    // holds widgets whether or not they are shown. It can therefore be checked at the start, when
    // most of these are hidden.
    const QWidget* tabOrder[] = {form.Ra1,     form.Ra2,     form.Ra3,   form.Ra4,    form.tab,
                                 form.Edit1,   form.Button2, form.tb,    form.Memo1,  form.Button4,
                                 form.Button5, form.Button8, form.Edit2, form.Button3};
    // The grids' and the memo's inner viewports sit between them in the chain.
    const auto nextComponent = [&tabOrder](const QWidget* from) {
      // The walk passes over widgets that are not in the list. The chain is a ring, so the loop
      // ends as long as one listed widget is in it.
      const QWidget* next = from->nextInFocusChain();
      while (std::find(std::begin(tabOrder), std::end(tabOrder), next) == std::end(tabOrder)) {
        next = next->nextInFocusChain();
      }
      return next;
    };
    // Fourteen controls make thirteen neighbouring pairs. The step from the last one back to the
    // first is not compared.
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i) QCOMPARE(nextComponent(tabOrder[i]), tabOrder[i + 1]);
    // A number box, a text area and a grid have no caption that a screen reader could read out, so
    // they need a name given to them. What the name says is left open here.
    QVERIFY(!form.Edit2->accessibleName().isEmpty());
    QVERIFY(!form.Memo1->accessibleName().isEmpty());
    QVERIFY(!form.tb->accessibleName().isEmpty());
  }

  void gridsShowTheirTables() {
    Window window(QStringLiteral("exam"));
    TForm1& form = window.form;
    // The key grid's table starts with five columns: one shown as the row header and four in the
    // model.
    QCOMPARE(form.tab->model()->columnCount(), 4);  // and the row header
    QCOMPARE(form.tb->model()->columnCount(), 1);
    QCOMPARE(form.tab->CellText(0, 0), QStringLiteral("Вопрос№"));
    QCOMPARE(form.tab->CellText(0, 1), QStringLiteral("ответ"));
    QCOMPARE(form.tb->CellText(0, 0), QStringLiteral("Вопрос"));
    // A cell's pitch holds the cell and its 1-pixel grid line.
    QCOMPARE(form.tab->columnWidth(0), 56);
    // By that measure the log's cells are 45 pixels wide, the key grid's 55, and the rows of both
    // 24 pixels high.
    QCOMPARE(form.tb->columnWidth(0), 46);
    QCOMPARE(form.tab->verticalHeader()->width(), 56);
    QCOMPARE(form.tab->rowHeight(1), 25);
    QCOMPARE(form.tb->rowHeight(0), 25);
    // The log's grid lines show against its grey, and so does its header
    // column's empty part, which is the grid's own grey.
    const QColor lines =
        QColor::fromRgba(static_cast<QRgb>(form.tb->style()->styleHint(QStyle::SH_Table_GridLineColor)));
    const QColor grey = form.tb->palette().color(QPalette::Base);
    QCOMPARE(grey, QColor(200, 200, 200));
    // Lightness runs from 0 to 255 and the grey here has 200, so a distance of 60 can be met only
    // by lines of lightness 140 or darker. A paler line would be lost against the background.
    QVERIFY(qAbs(lines.lightness() - grey.lightness()) >= 60);
    QCOMPARE(form.tb->verticalHeader()->palette().color(QPalette::Window), grey);
    const auto flagsOf = [](quiz::window::StringGrid* grid, int column, int row) {
      return grid->model()->flags(IndexOf(grid, column, row));
    };
    // Row 1 of the key grid holds the answers and can be typed into, while row 0 holds headings
    // and cannot. The log refuses editing even in its answer row, as the student must not change
    // what was given.
    QVERIFY(flagsOf(form.tab, 1, 1) & Qt::ItemIsEditable);
    QVERIFY(!(flagsOf(form.tab, 1, 0) & Qt::ItemIsEditable));
    QVERIFY(!IndexOf(form.tab, 0, 1).isValid());  // column 0 is the row header
    QVERIFY(form.tab->verticalHeader()->isVisibleTo(form.tab));
    QVERIFY(!(flagsOf(form.tb, 1, 1) & Qt::ItemIsEditable));

    // An answer typed into the key grid goes into the table itself.
    QVERIFY(form.tab->model()->setData(IndexOf(form.tab, 2, 1), QStringLiteral("г")));
    // The table stores Windows-1251 bytes, not Unicode: "г" typed through the model arrives as the
    // single byte E3. A comparison with UTF-8 text would fail.
    QCOMPARE(form.State().tab.Cell(2, 1), std::string("\xE3"));
  }

  void trainingRunOnTheSampleTest() {
    Window window(QStringLiteral("training"));
    TForm1& form = window.form;
    window.Load(kSampleKey);
    QVERIFY(window.dialogs.errors.empty());
    for (QWidget* revealed : std::initializer_list<QWidget*>{form.Edit2, form.Ra1, form.Ra4, form.Button3}) {
      QVERIFY(revealed->isVisible());
    }
    QVERIFY(form.Memo1->toPlainText().isEmpty());
    // Twelve questions and the heading column make thirteen.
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
    // A wrong answer also clears the choice. Without that, a second press of the button would give
    // the same wrong answer again.
    for (QRadioButton* option : {form.Ra1, form.Ra2, form.Ra3, form.Ra4}) QVERIFY(!option->isChecked());

    window.Answer(kSampleAnswers[0]);
    QCOMPARE(form.Label2->text(), QStringLiteral("Правильно"));
    QCOMPARE(form.Label2->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QCOMPARE(form.Label1->text(), QStringLiteral("Вопрос№2"));
    QVERIFY(form.Memo1->toPlainText().startsWith(QStringLiteral("Вопрос№2\nСтолица Австралии")));

    // The loop starts at 2, since question 1 has just been answered rightly. In training a right
    // answer is what moves the run on, so eleven more end it.
    for (int question = 2; question <= 12; ++question) window.Answer(kSampleAnswers[question - 1]);
    QVERIFY(!form.Button2->isVisible());
    QVERIFY(!form.Label1->isVisible());
    QVERIFY(form.Label3->isVisible());
    QCOMPARE(form.Label3->text(), QString());
    // Position counts the questions already dealt with: it is 1 while the second question is on
    // show. The end of a run sets it back to 0.
    QCOMPARE(form.State().Position, 0);
  }

  void examRunOnTheSampleTest() {
    Window window(QStringLiteral("exam"));
    TForm1& form = window.form;
    window.Load(kSampleKey);
    window.Start(QStringLiteral("1-12"));
    QVERIFY(form.tb->isVisible());
    for (int question = 1; question <= 12; ++question) {
      // Questions 1 to 9 get the right letter and 10 to 12 a wrong one: "б" where the key says
      // "а", otherwise "а". This picks a wrong option whatever the key holds.
      window.Answer(question <= 9                                 ? kSampleAnswers[question - 1]
                    : QChar(u'а') == kSampleAnswers[question - 1] ? QChar(u'б')
                                                                  : QChar(u'а'));
      // Question 12 is left out because its answer ends the run, and the same label then shows the
      // result.
      if (question < 12) QCOMPARE(form.Label2->text(), QString());  // no verdicts in an exam
    }
    // The spacing is part of the expected text: two spaces before the total and three before the
    // count of right answers, whether the total has one digit, as in the runs of three questions
    // below, or two.
    QCOMPARE(form.Label2->text(), QStringLiteral("Из  12 вопросов правильно   9"));
    // Nine of twelve is 75 percent and earns a 4. Elsewhere in these tests 11 of 12 earns a 5, 2
    // of 3 a 3 and 1 of 2 a 2.
    QCOMPARE(form.Label3->text(), QStringLiteral("Оценка 4"));
    QVERIFY(form.tb->isVisible());
    // The log has a column for each question, its number in row 0 and the letter given in row 1.
    // CellText counts table columns, so question 12 is column 12, after the heading column.
    QCOMPARE(form.tb->CellText(1, 0), QStringLiteral("1"));
    QCOMPARE(form.tb->CellText(1, 1), QString(kSampleAnswers[0]));
    QCOMPARE(form.tb->CellText(12, 0), QStringLiteral("12"));
    // The label is as wide as its text in its own font. A fixed width would cut the result line,
    // as the label is 5 pixels wide at the start.
    QCOMPARE(form.Label2->width(), form.Label2->fontMetrics().horizontalAdvance(form.Label2->text()));
  }

  void theLogLosesItsHeaderColumnForGoodAfterAZero() {
    Window window(QStringLiteral("exam"));
    TForm1& form = window.form;
    window.Load(kSampleKey);
    window.Start(QStringLiteral("1-3"));
    // The first run shows the heading column as a row header, which is the state the zero then
    // takes away. Without this check the test would pass for a grid that never had a header.
    QVERIFY(form.tb->verticalHeader()->isVisibleTo(form.tb));
    window.Start(QStringLiteral("0"));  // the log's column count falls to 1
    window.Start(QStringLiteral("1-3"));
    QVERIFY(!form.tb->verticalHeader()->isVisibleTo(form.tb));
    // Three questions and the heading make four model columns, one more than a grid with a row
    // header would have. The heading is therefore found at model column 0, and its cells can be
    // selected like the others.
    QCOMPARE(form.tb->model()->columnCount(), 4);
    QCOMPARE(form.tb->model()->data(form.tb->model()->index(0, 0)).toString(), QStringLiteral("Вопрос"));
    QVERIFY(form.tb->model()->flags(form.tb->model()->index(1, 0)) & Qt::ItemIsSelectable);
  }

  void aListAboveTheTestsSizeIsRefusedInTheMessageDialog() {
    Window window(QStringLiteral("training"));
    window.Load(kSampleKey);
    // One number within the test does not save the list: 5 exists, 13 is above the 12 questions,
    // and the whole list is refused. The refusal arrives among the messages, not among the errors,
    // and no run starts.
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
    // The cases are a range ending above the test's size, one starting below 1, a single number
    // above 12, a range written backwards and a zero inside a list. All are tried before a run
    // exists, when the question area holds what the load left in it.
    for (const QString& typed : {QStringLiteral("1-1213"), QStringLiteral("0-3"), QStringLiteral("13"),
                                 QStringLiteral("12-1"), QStringLiteral("0,3")}) {
      window.Start(typed);
      QCOMPARE(form.Memo1->toPlainText(), atLoad);
    }
    window.Start(QStringLiteral("1-3"));
    window.Answer(kSampleAnswers[0]);
    // The text is taken after one answer, so the refusals below meet question 2 on show and not
    // the state after a load.
    const QString midRun = form.Memo1->toPlainText();
    QVERIFY(midRun.startsWith(QStringLiteral("Вопрос№2")));
    const std::size_t messages = window.dialogs.messages.size();
    for (const QString& typed : {QStringLiteral("1-1213"), QStringLiteral("0-3"), QStringLiteral("5,13")}) {
      window.Start(typed);
      QCOMPARE(form.Memo1->toPlainText(), midRun);
      // The question's text stays, but its caption and the button for the next answer go, so the
      // refused press leaves nothing that can be answered.
      QVERIFY(!form.Button2->isVisible() && !form.Label1->isVisible());
    }
    // The earlier refusals have left messages too, so the test counts from the number noted before
    // the loop and expects one more for each of the three.
    QCOMPARE(window.dialogs.messages.size(), messages + 3);
  }

  // The open dialog lists tests first, and opens where the lab keeps them
  // when that is set, else where the last test came from, else in the
  // current folder.
  void theOpenDialogListsTestsWhereTheyAreKept() {
    QFileDialog dialog;
    QTemporaryDir tests;
    // The second value of the start is the file to offer; it is empty here, so the dialog just
    // opens in the folder.
    quiz::window::SetUpFileDialog(dialog, quiz::window::FileDialogKind::Open, {tests.path(), QString()});
    QCOMPARE(dialog.nameFilters(), (QStringList{QStringLiteral("Тесты (*.key)"), QStringLiteral("Все файлы (*)")}));
    QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("Тесты (*.key)"));
    // Both sides are resolved to canonical paths, since the temporary folder may be reached
    // through a symbolic link and its plain spellings could then differ.
    QCOMPARE(QDir(dialog.directory()).canonicalPath(), QDir(tests.path()).canonicalPath());
    QFileDialog save;
    quiz::window::SetUpFileDialog(save, quiz::window::FileDialogKind::Save, {tests.path(), QString()});
    QCOMPARE(save.nameFilters().size(), 1);  // the save dialog keeps offering every file

    Window window(QStringLiteral("training"));
    TForm1& form = window.form;
    const QString examples = QFileInfo(kSampleKey).absolutePath();
    using Start = quiz::window::FileDialogStart;
    window.Load(std::nullopt);
    // Nothing has been loaded and no folder set, so the last choice remains: the current folder
    // with no file offered. Load(std::nullopt) plays a student who cancels the dialog, which still
    // records what it was asked with.
    QCOMPARE(window.dialogs.asked.back().second, (Start{QDir::currentPath(), QString()}));
    window.Load(kSampleKey);
    window.Load(std::nullopt);
    // After a load the dialog starts in that test's folder and offers the file itself.
    QCOMPARE(window.dialogs.asked.back().second, (Start{examples, kSampleKey}));
    form.OpenDialog1.SetTestsFolder(tests.path());
    window.Load(std::nullopt);
    // The folder that is set wins over the last test's. The last test does not lie in it, so no
    // file is offered: a name from another folder would lead the student out of it.
    QCOMPARE(window.dialogs.asked.back().second, (Start{QDir::cleanPath(tests.path()), QString()}));
    form.OpenDialog1.SetTestsFolder(examples);
    window.Load(std::nullopt);
    // Here the folder set is the one the last test came from, so both rules agree and the file is
    // offered again.
    QCOMPARE(window.dialogs.asked.back().second, (Start{examples, kSampleKey}));
    form.OpenDialog1.SetTestsFolder(tests.filePath(QStringLiteral("not-mounted")));
    window.Load(std::nullopt);
    // A folder that does not exist is passed over, and the start falls back to the last test, as
    // if no folder were set.
    QCOMPARE(window.dialogs.asked.back().second, (Start{examples, kSampleKey}));
  }

  void errorBoxesNameTheMissingFiles() {
    Window window(QStringLiteral("exam"));
    window.Load(QStringLiteral(QUIZ_EXAMPLES_DIR "/no-such.key"));
    QCOMPARE(window.dialogs.errors.size(), std::size_t{1});
    QCOMPARE(window.dialogs.errors[0].first, QStringLiteral("Title"));
    QCOMPARE(window.dialogs.errors[0].second, QStringLiteral("File not found."));
    QVERIFY(!window.form.Edit2->isVisible());  // the command ended before revealing anything

    QTemporaryDir folder;
    // The copy brings the key without its question text, which a load looks for in an obj folder
    // under the key's name with .otv added. The Cyrillic name also checks that the error shows
    // such a path readably.
    const QString key = folder.filePath(QStringLiteral("копия.key"));
    QVERIFY(QFile::copy(kSampleKey, key));
    const std::filesystem::path folderBefore = window.form.FileFolder();
    window.Load(key);
    QCOMPARE(window.dialogs.errors.size(), std::size_t{2});
    QCOMPARE(window.dialogs.errors[1].second, QStringLiteral("Cannot open file obj/копия.key.otv."));
    // A test is loaded whole or not at all: the window stays as at start.
    QVERIFY(!window.form.Edit2->isVisible());
    // Five columns is the size at the start. Thirteen would mean that the key had been taken over
    // before the missing text was noticed.
    QCOMPARE(window.form.State().tab.ColumnCount(), 5);
    QCOMPARE(window.form.FileFolder(), folderBefore);
    QCOMPARE(QApplication::focusWidget(), window.form.Button5);
  }

  // A key whose text is missing leaves the test, the run and the window as
  // they were, whatever pressed the button; the focus goes back to it.
  void aFailedLoadKeepsThePreviousTestAndRun() {
    Window window(QStringLiteral("exam"));
    TForm1& form = window.form;
    window.Load(kSampleKey);
    window.Start(QStringLiteral("1-3"));
    window.Answer(kSampleAnswers[0]);
    // Both texts are copied into plain strings, so a load that changed the window would not change
    // what it is compared with.
    const std::string text = form.State().QuestionText;
    const std::string memo = form.Text(quiz::TextBox::Memo1);
    QTemporaryDir folder;
    const QString key = folder.filePath(QStringLiteral("другой.key"));
    QVERIFY(QFile::copy(QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.key"), key));

    // The same checks serve three ways of pressing the button. A failing QCOMPARE inside the
    // lambda returns from the lambda alone: the test counts as failed, but its next steps still
    // run.
    const auto unchanged = [&] {
      QCOMPARE(form.State().QuestionText.str(), text);
      QCOMPARE(form.Text(quiz::TextBox::Memo1), memo);
      QCOMPARE(form.State().tab.ColumnCount(), 13);
      // EntryLimit is one more than the number of questions chosen: 4 for "1-3". Position is 1
      // because one of them has been answered.
      QCOMPARE(form.State().EntryLimit, 4);
      QCOMPARE(form.State().Position, 1);
      QCOMPARE(form.Label1->text(), QStringLiteral("Вопрос№2"));
      QCOMPARE(form.Edit2->text(), QStringLiteral("1-3"));
      QVERIFY(form.Button2->isVisible());
      QCOMPARE(QApplication::focusWidget(), form.Button5);
    };
    window.Load(key);  // by the mouse
    QCOMPARE(window.dialogs.errors.size(), std::size_t{1});
    unchanged();

    // The answer is queued before the press, because the dialog is opened and answered while the
    // key is being handled.
    window.dialogs.answers.push_back(key);  // by the keyboard
    // The focus goes elsewhere first, so that the button gets it afresh from the keyboard and does
    // not still hold it from the last press.
    form.Edit2->setFocus();
    form.Button5->setFocus();
    Press(Qt::Key_Return);
    QCOMPARE(window.dialogs.errors.size(), std::size_t{2});
    unchanged();

    window.dialogs.answers.push_back(key);  // by a screen reader's action
    // An accessibility action presses the button while the focus is on an option. The check
    // afterwards finds the focus on the button, the same as for the other two ways.
    form.Ra1->setFocus();
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(form.Button5);
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(window.dialogs.errors.size(), std::size_t{3});  // the press is animated
    unchanged();

    // The run goes on against the key it started with.
    window.Answer(kSampleAnswers[1]);
    window.Answer(kSampleAnswers[2]);
    // Three of three right means that the answer given before the failed loads still counts, and
    // that the key in use is the first test's: a mixture of the two would lose one or the other.
    QCOMPARE(form.Label2->text(), QStringLiteral("Из  3 вопросов правильно   3"));
  }

  // A test whose last save was killed between its renames may pair a new
  // key with an old text: the load is refused, naming the tool that tells
  // more, and leaves the test and the run as any failed load does.
  void aTestWhoseSaveWasInterruptedIsNotLoaded() {
    Window window(QStringLiteral("exam"));
    TForm1& form = window.form;
    window.Load(kSampleKey);
    window.Start(QStringLiteral("1-3"));
    window.Answer(kSampleAnswers[0]);
    const std::string text = form.State().QuestionText;
    QTemporaryDir folder;
    const std::filesystem::path key = folder.filePath(QStringLiteral("t.key")).toStdString();
    // A whole test is laid out first, the key in the folder and its text in obj. The kill then
    // interrupts the replacing of a good pair, and both files exist when the load looks at them.
    std::filesystem::create_directory(key.parent_path() / "obj");
    std::filesystem::copy_file(QUIZ_EXAMPLES_DIR "/geography.key", key);
    std::filesystem::copy_file(QUIZ_EXAMPLES_DIR "/obj/geography.key.otv", key.parent_path() / "obj/t.key.otv");
    const std::string newKey(256, '\1');
    // The order matters: the key stands first and the text second, so a save stopped between its
    // renames can leave the new key beside the old text.
    const quiz::files::FileToWrite files[] = {
        {.target = key, .bytes = newKey, .createErrorName = {}},
        {.target = key.parent_path() / "obj/t.key.otv", .bytes = "new text", .createErrorName = {}}};
    // The save runs in a child process, since SIGKILL ends the process that gets it. The hook is
    // set inside the child, which leaves saves in the test's own process untouched.
    const quiz::testing::ChildOutcome killed = quiz::testing::RunInChild({}, [&files] {
      quiz::files::SetSaveStepHookForTesting([](std::string_view step) {
        if (step == "renaming 1") ::kill(::getpid(), SIGKILL);
        return 0;
      });
      quiz::files::WriteFilesWhole(files);
      return std::string("not killed");
    });
    // The child returns its text only if the hook was never called with that step, for example
    // after a step is renamed. This check then fails, instead of the test going on with a save
    // that went through.
    QVERIFY(killed.killed);

    window.Load(QString::fromStdString(key.string()));
    QCOMPARE(window.dialogs.errors.size(), std::size_t{1});
    // The message already ends in a full stop, so the error box adds none; the "File not found"
    // message elsewhere gets one.
    QCOMPARE(window.dialogs.errors[0].second,
             QStringLiteral("Тест не загружен: его запись была прервана, и ключ может не подходить к тексту "
                            "вопросов. Проверьте тест командой quiztool check."));
    QCOMPARE(form.State().QuestionText.str(), text);
    QCOMPARE(form.State().tab.ColumnCount(), 13);
    QCOMPARE(form.State().EntryLimit, 4);
    QCOMPARE(form.State().Position, 1);
    QCOMPARE(form.Label1->text(), QStringLiteral("Вопрос№2"));
    QVERIFY(form.Button2->isVisible());
    QCOMPARE(QApplication::focusWidget(), form.Button5);
    window.Answer(kSampleAnswers[1]);  // the run goes on against the key it started with
    window.Answer(kSampleAnswers[2]);
    QCOMPARE(form.Label2->text(), QStringLiteral("Из  3 вопросов правильно   3"));
  }

  // A press with no option chosen asks for one, in words a screen reader
  // reads, and the run stays where it was.
  void aPressWithNoOptionAsksForOne() {
    Window window(QStringLiteral("exam"));
    TForm1& form = window.form;
    window.Load(kSampleKey);
    window.Start(QStringLiteral("1-2"));
    // Starting the run has put the focus on the first option without choosing it, so Enter answers
    // with nothing. The second press checks that repeating it neither moves the run on nor counts
    // as an answer.
    Press(Qt::Key_Return);  // on the first option, none chosen
    Press(Qt::Key_Return);
    QCOMPARE(form.State().Position, 0);
    QCOMPARE(form.Label1->text(), QStringLiteral("Вопрос№1"));
    QCOMPARE(form.Label2->text(), QString());
    const QString hint = QStringLiteral("Выберите вариант ответа: а, б, в или г");
    QCOMPARE(form.Hint->text(), hint);
    // The label's accessible name is its text, so the hint is read out as it is shown. Text that
    // was merely painted would stay silent.
    QCOMPARE(QAccessible::queryAccessibleInterface(form.Hint)->text(QAccessible::Name), hint);
    TypeKeys(QString(kSampleAnswers[0]));
    QCOMPARE(form.Hint->text(), QString());  // followed
    Press(Qt::Key_Return);
    QCOMPARE(form.Label1->text(), QStringLiteral("Вопрос№2"));
  }

  // What assistive technology reads of the question area has the text's
  // line ends, also where a long line is broken into blocks for showing.
  void theQuestionAreaReadsWithLineEnds() {
    Window window(QStringLiteral("training"));
    TForm1& form = window.form;
    std::string words;
    while (words.size() < 10'000) words += "\xF1\xEB\xEE\xE2\xEE ";  // "слово"
    // These are Windows-1251 bytes for a question of four lines. The literal is cut before "1"
    // because a hex escape takes in all the hex digits that follow it: "\xB91" would be read as
    // one escape.
    const std::string small =
        "\xC2\xEE\xEF\xF0\xEE\xF1\xB9"
        "1\r\n\xC3\xEE\xF0\xEE\xE4?\r\n\xE0) 1\r\n\xE1) 2";
    // The first text needs no breaking and can be compared exactly. The second adds a line of over
    // 10,000 characters, which is broken into blocks for showing.
    for (const std::string& piece : {small, small + "\r\n" + words + "\r\nend"}) {
      form.SetText(quiz::TextBox::Memo1, piece);
      QAccessibleInterface* area = QAccessible::queryAccessibleInterface(form.Memo1);
      QVERIFY(area->textInterface() != nullptr);
      // The count and the text must agree, as a screen reader moves by offsets up to this count. A
      // separator counted but left out of the text would shift all the offsets after it.
      const int count = area->textInterface()->characterCount();
      const QString read = area->textInterface()->text(0, count);
      QCOMPARE(read.size(), count);
      QCOMPARE(area->text(QAccessible::Value), read);
      QString expected = quiz::desktop::FromWindows1251(piece);
      expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      QVERIFY(!read.contains(QChar::LineSeparator) && !read.contains(QChar::ParagraphSeparator));
      if (piece == small) {
        QCOMPARE(read, expected);
        // The first line has 8 characters and its line end is at offset 8, so the second starts at
        // 9 and its 6 characters end before 15.
        QCOMPARE(area->textInterface()->text(9, 15), QStringLiteral("Город?"));
      } else {
        // One more line end where the long line was broken for showing.
        QCOMPARE(QString(read).remove(u'\n'), QString(expected).remove(u'\n'));
        // How many breaks the long line gets depends on where it is cut, so the count is only
        // bounded: no line end of the text may be lost, and there can be at most one extra for
        // each block.
        QVERIFY(read.count(u'\n') >= expected.count(u'\n'));
        QVERIFY(read.count(u'\n') <= expected.count(u'\n') + form.Memo1->document()->blockCount());
        QVERIFY(read.startsWith(QStringLiteral("Вопрос№1\nГород?\nа) 1\nб) 2\nслово слово")));
      }
    }
  }

  // Under a screen reader that listens from the start, the interface it
  // gets for the question area is the one with line ends: it is made as the
  // area is, so the factory must be there before any widget. Run alone in a
  // process of its own as well (CMakeLists.txt), where no earlier window can
  // have installed anything.
  void theQuestionAreaReadsWithLineEndsUnderAScreenReader() {
    // This has to come before the Window is built. With accessibility active, Qt asks for a
    // widget's interface while the widget is being made, and the interface is kept from then on.
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    QVERIFY(QAccessible::isActive());
    Window window(QStringLiteral("training"));
    window.Load(kSampleKey);
    window.Start(QStringLiteral("1-3"));
    QAccessibleInterface* area = QAccessible::queryAccessibleInterface(window.form.Memo1);
    // The null checks come first and stop the test, since the next lines use the pointers at once.
    QVERIFY(area != nullptr && area->textInterface() != nullptr);
    const QString read = area->textInterface()->text(0, area->textInterface()->characterCount());
    QVERIFY(read.startsWith(QStringLiteral("Вопрос№1\n")));
    QVERIFY(read.count(u'\n') >= 3);
    QVERIFY(!read.contains(QChar::LineSeparator) && !read.contains(QChar::ParagraphSeparator));
    QCOMPARE(area->text(QAccessible::Value), read);
  }

  void cancellingTheOpenDialogRevealsTheControlsAndReadsNothing() {
    Window window(QStringLiteral("training"));
    window.Load(kSampleKey);
    const std::string questions = window.form.State().QuestionText;
    window.Load(std::nullopt);
    QVERIFY(window.dialogs.errors.empty());
    QCOMPARE(window.form.State().QuestionText.str(), questions);
    // The controls are revealed although nothing was loaded; the question text compared above
    // shows that the cancelled dialog also cleared nothing.
    QVERIFY(window.form.Button3->isVisible());
    // A run in progress goes on: cancelling loads nothing, so ends nothing.
    window.Start(QStringLiteral("1-2"));
    window.Load(std::nullopt);
    // Two questions were chosen, so the limit is still 3 after the cancelled dialog. A run that
    // had ended would no longer take the answer below.
    QCOMPARE(window.form.State().EntryLimit, 3);
    // Training moves on only after a right answer, so reaching question 2 shows that the run is
    // still checked against the loaded key.
    window.Answer(QChar(u'б'));
    QCOMPARE(window.form.Label1->text(), QStringLiteral("Вопрос№2"));
    // The dialog offers the path chosen last.
    QCOMPARE(window.dialogs.asked.back().second.file, kSampleKey);
  }

  void theHiddenAuthoringCommandsWriteATest() {
    Window window(QStringLiteral("training"));
    TForm1& form = window.form;
    QTemporaryDir folder;
    const QString key = folder.filePath(QStringLiteral("new.key"));

    // A refused count ends the command before any dialog.
    form.Button4->click();
    // The hidden save button can still be clicked from code. Its command reads the count in Edit1
    // first, and the single space there is no number, so it stops before asking for a file name.
    QCOMPARE(window.dialogs.errors.back().second, QStringLiteral("' ' is not a valid integer value."));
    QVERIFY(window.dialogs.asked.empty());

    form.Edit1->setText(QStringLiteral("2"));
    form.Button8->click();
    // Two questions and the heading column make three. The grid has to be resized before the
    // answers are set, because columns the table does not have could not take them.
    QCOMPARE(form.State().tab.ColumnCount(), 3);
    QCOMPARE(form.tab->CellText(2, 0), QStringLiteral("2"));
    form.tab->model()->setData(IndexOf(form.tab, 1, 1), QStringLiteral("в"));
    form.tab->model()->setData(IndexOf(form.tab, 2, 1), QStringLiteral("а"));
    form.Memo1->setPlainText(QStringLiteral("Вопрос№1\nВопрос№2\nВопрос№0"));

    // The cancelled save comes first, while the folder is still empty, so a file written too early
    // would be found there.
    window.dialogs.answers.push_back(std::nullopt);  // cancelled: nothing is written
    form.Button4->click();
    QVERIFY(QDir(folder.path()).isEmpty());

    window.dialogs.answers.push_back(key);
    form.Button4->click();
    // The one error is the refused count from the beginning; the save itself added none.
    QCOMPARE(window.dialogs.errors.size(), std::size_t{1});
    QFile keyFile(key);
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    const QByteArray records = keyFile.readAll();
    // A question takes a record of 256 bytes, so two make 512. The first record starts at 0 with
    // the byte 01 and E2, which is "в" in Windows-1251; the second starts at 256 with 01 and E0,
    // which is "а".
    QCOMPARE(records.size(), 512);
    QCOMPARE(records.mid(0, 2), QByteArray("\x01\xE2"));
    QCOMPARE(records.mid(256, 2), QByteArray("\x01\xE0"));
    QFile textFile(folder.filePath(QStringLiteral("new.key.otv")));
    QVERIFY(textFile.open(QIODevice::ReadOnly));
    // The area's line ends are written as CR LF, and no line end is added after the last line,
    // which had none. The literals are cut before the digits for the sake of the hex escapes.
    QCOMPARE(textFile.readAll(), QByteArray("\xC2\xEE\xEF\xF0\xEE\xF1\xB9"
                                            "1\r\n"
                                            "\xC2\xEE\xEF\xF0\xEE\xF1\xB9"
                                            "2\r\n"
                                            "\xC2\xEE\xEF\xF0\xEE\xF1\xB9"
                                            "0"));
  }

  void typedCharactersOutsideTheCodePageBecomeQuestionMarks() {
    Window window(QStringLiteral("training"));
    window.Load(kSampleKey);
    window.Type(window.form.Edit2, QStringLiteral("1,2"));
    // The character has no key of its own, so the event is built by hand with an unknown key and
    // the character as its text. sendEvent delivers it before it returns, so the event can live on
    // the stack.
    QKeyEvent tick(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("✓"));
    QApplication::sendEvent(window.form.Edit2, &tick);
    QCOMPARE(window.form.Text(quiz::TextBox::Edit2), std::string("1,2?"));
    // The minus sign has no byte of its own, and in the number box it is a dash.
    window.form.Edit2->setText(QStringLiteral("1") + QChar(0x2212) + QStringLiteral("3"));
    // The press has the box read as a list: U+2212 becomes "-", the text is the range 1 to 3, and
    // the run starts with a limit of 4. Turned into a question mark, as the tick was, it would
    // have been refused.
    window.Click(window.form.Button3);
    QCOMPARE(window.form.Text(quiz::TextBox::Edit2), std::string("1-3"));
    QVERIFY(window.form.Button2->isVisible());
    QCOMPARE(window.form.State().EntryLimit, 4);
  }

  void aPasteIntoTheNumberBoxIsNeverCut() {
    Window window(QStringLiteral("training"));
    window.Load(kSampleKey);
    // The length is above QLineEdit's usual limit of 32,767 characters and above 65,535, the
    // largest 16-bit number. A cut at either would show in the size compared below.
    const QString numbers = QStringLiteral("1,").repeated(32801);  // 65,602 characters
    QApplication::clipboard()->setText(numbers);
    // The box holds a space at the start. Selecting it lets the paste replace it, so the sizes can
    // be compared exactly.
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
    // This line has no blank to break at, so it must be cut inside a word; the line of words
    // before it offers blanks. The two cover both ways of breaking.
    const std::string unbroken(10'000, 'x');
    const std::string piece =
        "\xC2\xEE\xEF\xF0\xEE\xF1\xB9"
        "1\r\n" +
        words + "\r\n" + unbroken + "\r\n\r\nend";
    form.SetText(quiz::TextBox::Memo1, piece);
    const QTextDocument* document = form.Memo1->document();
    // The count proves that the text was broken at all: it has five lines, and shown unbroken it
    // would need no more blocks than that.
    QVERIFY(document->blockCount() > 25);
    int longest = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
      longest = std::max(longest, static_cast<int>(block.text().size()));
    }
    // A block may be up to twice the limit, so this bounds what the area has to lay out without
    // fixing where the cuts fall.
    QVERIFY(longest <= 2 * quiz::desktop::kLongestShownLine);
    // The words contain no-break spaces (A0), which QTextDocument's plain text turns into ordinary
    // blanks. Reading the area that way would therefore change bytes, and this comparison would
    // find it.
    QCOMPARE(form.Text(quiz::TextBox::Memo1), piece);

    // A line end typed inside a broken line is a line end of the text, where
    // it was typed: blocks 1 to 3 continue the long line that block 0 ends with.
    QTextCursor cursor(document->findBlockByNumber(3));
    cursor.movePosition(QTextCursor::EndOfBlock);
    form.Memo1->setTextCursor(cursor);
    QTest::keyClick(form.Memo1, Qt::Key_Return);
    // The first four blocks are joined with nothing between them, because a break made for showing
    // is no line end of the text. Return was pressed at the end of block 3, so that block still
    // ends where the new line end was typed.
    QString before;
    for (int block = 0; block <= 3; ++block) before += document->findBlockByNumber(block).text();
    // Inside a block, line ends are held as U+2028. They become "\n" and then bytes before the
    // length is taken, because a line end is one character in the area but two bytes, CR LF, in
    // the text read back.
    const std::size_t typedAt = quiz::desktop::MemoBytesFromText(before.replace(QChar::LineSeparator, u'\n')).size();
    QCOMPARE(form.Text(quiz::TextBox::Memo1), std::string(piece).insert(typedAt, "\r\n"));
  }

  // A million short lines share a few thousand blocks and read back whole.
  void manyShortLinesShareBlocksAndReadBackWhole() {
    Window window(QStringLiteral("training"));
    std::string piece;
    for (int line = 0; line < 20'000; ++line) piece += "line " + std::to_string(line) + (line % 3 ? "\r\n" : "\n");
    window.form.SetText(quiz::TextBox::Memo1, piece);
    // Fewer than 100 blocks for 20,000 lines means more than 200 lines in a block on average. A
    // block for each line would make a large text slow to lay out.
    QVERIFY(window.form.Memo1->document()->blockCount() < 100);
    std::string crLf;
    for (int line = 0; line < 20'000; ++line) crLf += "line " + std::to_string(line) + "\r\n";
    // Both kinds of line end come back as CR LF, so the text read differs from the text set in
    // exactly the lines that ended in a bare LF.
    QCOMPARE(window.form.Text(quiz::TextBox::Memo1), crLf);
    QVERIFY(window.form.Memo1->toPlainText().startsWith(QStringLiteral("line 0\nline 1\n")));
  }

  void aWholeRunByKeysAlone_data() { BothPrograms(); }

  // Load, start, answer every question, read the end and start again, with
  // no click: each answer is two presses, a letter or digit and Enter.
  void aWholeRunByKeysAlone() {
    QFETCH(QString, program);
    const bool training = program == QLatin1String("training");
    Window window(program);
    TForm1& form = window.form;
    // The file is queued for the dialog before any key is pressed, since Enter on the load button
    // opens the dialog and waits for its answer.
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
      // In an exam the wrong answer is final and the loop goes on to question 2, which makes 11 of
      // 12. In training question 1 stays on show with the focus back on the first option, and the
      // same pass then gives the right letter.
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
    // The four characters stand in the order of the options: the keys f, comma, d and u type а, б,
    // в and г in the Russian layout. One index therefore finds both the digit and the Latin
    // character.
    const QString latin = QStringLiteral("f,du");
    for (int question = 3; question <= 6; ++question) {
      const auto index = QStringLiteral("абвг").indexOf(kSampleAnswers[question - 1]);
      // Odd questions are answered with a digit and even ones with a Latin key. For the answer "в"
      // the index is 2, so the keys are "3" or "d".
      TypeKeys(question % 2 == 1 ? QString::number(index + 1) : QString(latin[index]));
      Press(Qt::Key_Return);
    }
    QVERIFY(!form.Button2->isVisible());
    QCOMPARE(form.Label3->text(), training ? QString() : QStringLiteral("Оценка 5"));

    // Tab (Ctrl+Tab out of the question area, where Tab types a tab) goes
    // round every shown control, the log included, and gets stuck in none.
    QList<QWidget*> visited;
    // There are fewer shown controls than 24, so the presses go round at least once and the list
    // holds all the stops of the circle.
    for (int press = 0; press < 24; ++press) {
      Press(Qt::Key_Tab, QApplication::focusWidget() == form.Memo1 ? Qt::ControlModifier : Qt::NoModifier);
      visited.push_back(QApplication::focusWidget());
    }
    for (QWidget* control : std::initializer_list<QWidget*>{form.Memo1, form.Button5, form.Edit2, form.Button3}) {
      QVERIFY2(visited.contains(control), qPrintable(control->objectName()));
    }
    // The options are one stop, as a group of radio buttons is.
    QVERIFY(std::ranges::any_of(visited, [&form](QWidget* w) { return qobject_cast<QRadioButton*>(w) != nullptr; }));
    // The log is shown in an exam alone, and a hidden control must not be a stop. The next check,
    // that no two visits in a row are the same, is what finds a control that swallows Tab.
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
    // The choice is cleared so that none is chosen again, and the focus is put on the third
    // option. Down then goes to the first, which shows that the rule counts from the choice and
    // not from the focus: the neighbour would be the fourth.
    form.ClearOption(quiz::Option::Ra4);
    form.Ra3->setFocus();
    Press(Qt::Key_Down);
    QVERIFY(form.Ra1->isChecked());
    QCOMPARE(QApplication::focusWidget(), form.Ra1);
    Press(Qt::Key_Down);
    QVERIFY(form.Ra2->isChecked());
    QCOMPARE(QApplication::focusWidget(), form.Ra2);
    Press(Qt::Key_Up);
    // The first Up goes from the second option to the first, and this one wraps round to the last.
    Press(Qt::Key_Up);
    QVERIFY(form.Ra4->isChecked());
    QCOMPARE(QApplication::focusWidget(), form.Ra4);

    // In a text box a letter or digit is typed, not chosen.
    form.Memo1->setFocus();
    // On an option these keys would choose the third and the first. The fourth stays chosen, and
    // the characters and the tab end up in the text.
    TypeKeys(QStringLiteral("в1"));
    Press(Qt::Key_Tab);
    QVERIFY(form.Ra4->isChecked());
    QCOMPARE(QApplication::focusWidget(), form.Memo1);
    QVERIFY(form.Memo1->toPlainText().contains(QStringLiteral("в1\t")));
    Press(Qt::Key_Backtab, Qt::ControlModifier);
    QVERIFY(QApplication::focusWidget() != form.Memo1);
  }

  void labelsSpeakWhatTheyShow_data() { BothPrograms(); }

  // A screen reader hears each label's caption as its name, and hears of
  // each change as the label's name changing.
  void labelsSpeakWhatTheyShow() {
    QFETCH(QString, program);
    const bool training = program == QLatin1String("training");
    // As when a screen reader is listening: the platform's accessibility is on.
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    // The list is shared by both rows of this test, so what the first program's labels said would
    // otherwise still be in it.
    nameChanges().clear();
    // The handler is set before the window is built, so no change of a caption can come before it.
    QAccessible::installUpdateHandler(&RecordNameChange);
    Window window(program);
    TForm1& form = window.form;
    window.Load(kSampleKey);
    window.Start(QStringLiteral("1-2"));
    window.Answer(kSampleAnswers[0] == QChar(u'а') ? QChar(u'б') : QChar(u'а'));
    // Training keeps question 1 on show after the wrong answer, so it needs the right one before
    // the next answer can belong to question 2. The exam has already moved on.
    if (training) window.Answer(kSampleAnswers[0]);
    window.Answer(kSampleAnswers[1]);
    // The handler is taken off before the checks, so it does not stay on for later tests.
    QAccessible::installUpdateHandler(nullptr);

    const auto nameOf = [](QWidget* label) {
      return QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
    };
    // The name of this label is its changing caption, so what the label is for has to be told in
    // the description.
    QCOMPARE(QAccessible::queryAccessibleInterface(form.Label1)->text(QAccessible::Description),
             QStringLiteral("Номер вопроса"));
    QCOMPARE(nameOf(form.Label1), form.Label1->text());
    QCOMPARE(nameOf(form.Label2), form.Label2->text());
    QCOMPARE(nameOf(form.Label3), form.Label3->text());
    // The check asks whether this label ever had this name, not in what order or how often. It
    // compares the widget as well, so the same caption on another label does not count.
    const auto heard = [](QWidget* label, const QString& name) {
      return nameChanges().contains(std::pair<QObject*, QString>(label, name));
    };
    QVERIFY(heard(form.Label1, QStringLiteral("Вопрос№1")));
    QVERIFY(heard(form.Label1, QStringLiteral("Вопрос№2")));
    if (training) {
      QVERIFY(heard(form.Label2, QStringLiteral("Неправильно")));
      QVERIFY(heard(form.Label2, QStringLiteral("Правильно")));
    } else {
      QVERIFY(heard(form.Label2, QStringLiteral("Из  2 вопросов правильно   1")));
      QVERIFY(heard(form.Label3, QStringLiteral("Оценка 2")));
    }
  }

  void fileDialogsSpeakRussianAndShowTheirColumns() {
    QVERIFY(quiz::desktop::InstallRussianTranslation(*QCoreApplication::instance()));
    QFileDialog dialog;
    quiz::window::SetUpFileDialog(dialog, quiz::window::FileDialogKind::Open,
                                  {QFileInfo(kSampleKey).absolutePath(), kSampleKey});
    QCOMPARE(dialog.labelText(QFileDialog::LookIn), QStringLiteral("Перейти к:"));
    // The label is searched and not compared whole, so an access-key mark in front of the words
    // does not matter.
    QVERIFY(dialog.labelText(QFileDialog::FileName).contains(QStringLiteral("Имя файла:")));
    QVERIFY(dialog.labelText(QFileDialog::Reject).contains(QStringLiteral("Отмена")));
    QVERIFY(dialog.width() >= 780);
  }

  void commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("testFile");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("version");
    QTest::addColumn<bool>("refused");
    // In these rows a missing file is written as an empty string, because the test compares
    // testFile.value_or(QString()).
    QTest::newRow("none") << QStringList{} << QString() << false << false << false;
    QTest::newRow("a file") << QStringList{QStringLiteral("a.key")} << QStringLiteral("a.key") << false << false
                            << false;
    // "-platform" takes the argument after it, so "offscreen" must not be taken for a test;
    // "--style=fusion" carries its value in itself, and "-reverse" has none. What is left is the
    // one file.
    QTest::newRow("toolkit options pass")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--style=fusion"),
                       QStringLiteral("a.key"), QStringLiteral("-reverse")}
        << QStringLiteral("a.key") << false << false << false;
    // After "--" an argument is a file even when it starts with a dash. Without it "-odd.key"
    // would be refused as an unknown option.
    QTest::newRow("a file after --") << QStringList{QStringLiteral("--"), QStringLiteral("-odd.key")}
                                     << QStringLiteral("-odd.key") << false << false << false;
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << QString() << true << false << false;
    // A second file makes the command line an error, while the first one is still kept in the
    // result.
    QTest::newRow("two files") << QStringList{QStringLiteral("a.key"), QStringLiteral("b.key")}
                               << QStringLiteral("a.key") << false << false << true;
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << QString() << true << false << false;
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << QString() << false << true << false;
    QTest::newRow("journal options") << QStringList{QStringLiteral("--journal"), QStringLiteral("/j"),
                                                    QStringLiteral("--ask-name"), QStringLiteral("a.key")}
                                     << QStringLiteral("a.key") << false << false << false;
    // With nothing after it, "--journal" has no folder to name, so it is refused; the row before
    // shows it taking "/j" and leaving the file alone.
    QTest::newRow("journal without folder")
        << QStringList{QStringLiteral("--journal")} << QString() << false << false << true;
    QTest::newRow("unknown option") << QStringList{QStringLiteral("-x")} << QString() << false << false << true;
  }

  void commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, testFile);
    QFETCH(bool, help);
    QFETCH(bool, version);
    QFETCH(bool, refused);
    const quiz::window::CommandLine line = quiz::window::ReadCommandLine(arguments);
    QCOMPARE(line.testFile.value_or(QString()), testFile);
    QCOMPARE(line.help, help);
    QCOMPARE(line.version, version);
    QCOMPARE(!line.error.isEmpty(), refused);
    QCOMPARE(quiz::window::UsageLine(QStringLiteral("exam")),
             QStringLiteral("Использование: exam [--journal ПАПКА] [--ask-name] [ФАЙЛ_КЛЮЧА]"));
  }

  // A test named on the command line loads as the open dialog's choice does.
  // The journal of whole runs in both programs: every field of each record
  // as the run went, read back from the journal file.
  void theJournalKeepsEachRunAndEachAbandonedOne() {
    QTemporaryDir folder;
    const std::filesystem::path shared = quiz::desktop::PathFromText(folder.path()) / "class";
    std::filesystem::create_directories(shared);
    // The local store of records is moved into the temporary folder, so that records kept earlier
    // on this computer are not brought into the test's journal, nor the test's into the user's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path() + QStringLiteral("/local")));
    for (const QString& program : {QStringLiteral("exam"), QStringLiteral("training")}) {
      const bool exam = program == QLatin1String("exam");
      Window window(program);
      window.form.SetJournal({shared, true, "1.0.0"});
      window.dialogs.names.push_back(QStringLiteral("Иванов Пётр"));
      window.Load(kSampleKey);
      window.Start(QStringLiteral("1-3"));
      window.Answer(kSampleAnswers[0]);
      // Question 2 gets a wrong answer in both programs. Training then stays on it, so the next
      // line gives the right one there, and both programs reach question 3.
      window.Answer(QChar(u'а') == kSampleAnswers[1] ? QChar(u'б') : QChar(u'а'));  // wrong
      if (!exam) window.Answer(kSampleAnswers[1]);
      // The press without an option must leave no trace in the record: below, question 3 has one
      // attempt and there are three answers, not four.
      window.Answer(QChar());  // no option: no answer
      window.Answer(kSampleAnswers[2]);
      window.Start(QStringLiteral("4-5"));  // a second run, left after one answer
      window.Answer(kSampleAnswers[3]);
      // This third run has no answer yet when the journal is read, so two records are expected
      // from three starts.
      window.Start(QStringLiteral("1"));  // abandons it
      // Records are delivered in the background, so the journal may be read only after this wait.
      QVERIFY(window.form.WaitForJournal(std::chrono::seconds(5)));
      // Asked at each run that started, offering the name typed last.
      QCOMPARE(window.dialogs.namesOffered,
               (std::vector<QString>{QString(), QStringLiteral("Иванов Пётр"), QStringLiteral("Иванов Пётр")}));

      const std::filesystem::path paths[] = {shared};
      const quiz::journal::JournalsRead read = quiz::journal::ReadJournals(paths);
      QVERIFY(read.damaged.empty());
      std::vector<quiz::journal::RunRecord> mine;
      // Both programs write to the same shared folder, so the second pass finds the first one's
      // records too and has to pick out its own.
      for (const auto& record : read.records) {
        if (record.program == program.toStdString()) mine.push_back(record);
      }
      QCOMPARE(mine.size(), std::size_t{2});
      const quiz::journal::RunRecord& run = mine[0];
      QCOMPARE(run.student, std::optional<std::string>("Иванов Пётр"));
      QCOMPARE(run.user, quiz::journal::LoginName());
      QCOMPARE(run.host, quiz::journal::HostName());
      QCOMPARE(QString::fromStdString(run.test), QFileInfo(kSampleKey).absoluteFilePath());
      QCOMPARE(run.testId.size(), std::size_t{64});
      QCOMPARE(run.questions, (std::vector<std::int32_t>{1, 2, 3}));
      QCOMPARE(run.asked, 3);
      // A question counts as right by its first answer. Question 2 is false in training as well,
      // although it was answered rightly at the second try, so both programs record 2 of 3.
      QCOMPARE(run.right, (std::vector<bool>{true, false, true}));
      QCOMPARE(run.rightCount, 2);
      QVERIFY(run.finished);
      QCOMPARE(run.version, std::string("1.0.0"));
      QCOMPARE(run.time.size(), std::size_t{25});
      if (exam) {
        // Two of three is 66.67 percent, a fraction with no exact double, hence the tolerance. The
        // score is optional and is tested for presence before it is read. It earns the grade 3.
        QVERIFY(run.score && std::abs(*run.score - 200.0 / 3) < 1e-9);
        QCOMPARE(run.grade, std::optional<std::int32_t>(3));
        QVERIFY(!run.attempts);
      } else {
        // The attempts of the three questions are 1, 2 and 1, the 2 being the wrong answer
        // followed by the right one. Training records these instead of a grade, and the exam the
        // other way round.
        QCOMPARE(run.attempts, std::optional<std::vector<std::int32_t>>(std::vector<std::int32_t>{1, 2, 1}));
        QVERIFY(!run.grade);
        QCOMPARE(run.answers[1], QString(kSampleAnswers[1]).toStdString());  // the letter that was finally right
      }
      const quiz::journal::RunRecord& abandoned = mine[1];
      QVERIFY(!abandoned.finished);
      // One of the two chosen questions was answered: asked counts answers, while questions keeps
      // the whole choice.
      QCOMPARE(abandoned.asked, 1);
      QCOMPARE(abandoned.questions, (std::vector<std::int32_t>{4, 5}));
      QVERIFY(!abandoned.grade);
    }
    qunsetenv("XDG_DATA_HOME");
  }

  // Closing the window midway keeps the answers given, as a run not finished.
  void closingTheWindowMidwayRecordsTheRun() {
    QTemporaryDir folder;
    const std::filesystem::path shared = quiz::desktop::PathFromText(folder.path());
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path() + QStringLiteral("/local")));
    {
      // The window lives in a block of its own, so it is gone before the journal is read.
      Window window(QStringLiteral("exam"));
      window.form.SetJournal({shared, false, "1.0.0"});
      window.Load(kSampleKey);
      window.Start(QStringLiteral("1-12"));
      window.Answer(kSampleAnswers[0]);
      window.Answer(kSampleAnswers[1]);
      window.form.close();
      // The close waits only until the record is kept; its delivery goes on.
      QVERIFY(window.form.WaitForJournal(std::chrono::seconds(30)));
    }
    const std::filesystem::path paths[] = {shared};
    const std::vector<quiz::journal::RunRecord> records = quiz::journal::ReadJournals(paths).records;
    QCOMPARE(records.size(), std::size_t{1});
    QVERIFY(!records[0].finished);
    // Twelve questions were chosen and two answered before the close. The student is empty because
    // the settings do not ask for a name.
    QCOMPARE(records[0].asked, 2);
    QCOMPARE(records[0].rightCount, 2);
    QVERIFY(!records[0].student);
    qunsetenv("XDG_DATA_HOME");
  }

  // A shared folder that cannot be written: the run ends as ever, the error
  // box says where the record went, and the next run brings it over.
  void aRecordTheShareCannotTakeIsKeptAndBroughtOverLater() {
    QTemporaryDir folder;
    // The folder is named but not created, so writing to it fails until it is made further down.
    const std::filesystem::path shared = quiz::desktop::PathFromText(folder.path()) / "gone";
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path() + QStringLiteral("/local")));
    Window window(QStringLiteral("exam"));
    window.form.SetJournal({shared, false, "1.0.0"});
    window.Load(kSampleKey);
    window.Start(QStringLiteral("1"));
    window.Answer(kSampleAnswers[0]);
    QCOMPARE(window.form.Label3->text(), QStringLiteral("Оценка 5"));  // the run ended as ever
    QVERIFY(window.form.WaitForJournal(std::chrono::seconds(5)));
    // The failure is found in the background and the box appears from the event loop, so the check
    // has to let events run until it does.
    QTRY_COMPARE(window.dialogs.errors.size(), std::size_t{1});
    // The start and the end of the message are compared and the middle is left out, since it names
    // a path that changes with the temporary folder.
    QVERIFY(window.dialogs.errors[0].second.startsWith(QStringLiteral("Результат не записан в журнал ")));
    QVERIFY(window.dialogs.errors[0].second.endsWith(
        QStringLiteral("он сохранён на этом компьютере и будет дописан позже")));
    std::filesystem::create_directories(shared);  // the share is back
    window.Start(QStringLiteral("2"));
    window.Answer(kSampleAnswers[1]);
    QVERIFY(window.form.WaitForJournal(std::chrono::seconds(5)));
    const std::filesystem::path paths[] = {shared};
    // Two records mean that the one kept on this computer came over together with the new one. The
    // single error checked next shows that the second run had nothing to report.
    QCOMPARE(quiz::journal::ReadJournals(paths).records.size(), std::size_t{2});
    QCOMPARE(window.dialogs.errors.size(), std::size_t{1});
    qunsetenv("XDG_DATA_HOME");
  }

  // The settings files README.md and the manual pages name, the user's
  // before the system's, set the journal and the tests' folder with no
  // option given; a run then goes to the folder they name.
  void theSettingsFilesSetTheJournalWithoutAnOption() {
    QTemporaryDir folder;
    const QString root = folder.path();
    // The file is closed when the lambda ends, so its text is on disk before the settings are
    // read.
    const auto write = [&root](const QString& configFolder, const QByteArray& text) {
      const QString path = root + u'/' + configFolder + QStringLiteral("/training-exam/training-exam.conf");
      QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(text);
    };
    // The two system files differ on purpose: this one names the journal's folder and asks for
    // names, the other says not to ask and names no journal folder. Reading just the first file
    // found would lose the folder.
    write(QStringLiteral("system2"), "[journal]\nfolder=" + QFile::encodeName(root) + "/class\naskName=true\n");
    write(QStringLiteral("system1"), "[tests]\nfolder=/srv/tests\n[journal]\naskName=false\n");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/user")));
    // The entry "relative" is no absolute path and must be skipped, as the XDG rules ask; the list
    // below has the user's file and the two system ones, in order of precedence.
    qputenv("XDG_CONFIG_DIRS",
            QFile::encodeName(root + QStringLiteral("/system1:relative:") + root + QStringLiteral("/system2")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/local")));
    QCOMPARE(quiz::desktop::SettingsFilePaths(),
             (QStringList{root + QStringLiteral("/user/training-exam/training-exam.conf"),
                          root + QStringLiteral("/system1/training-exam/training-exam.conf"),
                          root + QStringLiteral("/system2/training-exam/training-exam.conf")}));
    // Values are looked up one by one: the folder comes from system2, the one file that has it,
    // and askName from system1, which stands before it. The user's file does not exist yet.
    quiz::window::JournalSettings journal = quiz::window::JournalSettingsOf(quiz::window::ReadCommandLine({}));
    QCOMPARE(journal.sharedFolder, std::optional(quiz::desktop::PathFromText(root + QStringLiteral("/class"))));
    QVERIFY(!journal.askName);  // the first system folder's file says so
    QCOMPARE(quiz::window::TestsFolderSetting(), QStringLiteral("/srv/tests"));

    // The user's file now gives both values and overrides both system files.
    write(QStringLiteral("user"), "[journal]\nfolder=" + QFile::encodeName(root) + "/mine\naskName=true\n");
    journal = quiz::window::JournalSettingsOf(quiz::window::ReadCommandLine({}));
    QCOMPARE(journal.sharedFolder, std::optional(quiz::desktop::PathFromText(root + QStringLiteral("/mine"))));
    QVERIFY(journal.askName);
    const quiz::window::JournalSettings given =
        quiz::window::JournalSettingsOf(quiz::window::ReadCommandLine({QStringLiteral("--journal=/given")}));
    // A folder given on the command line goes before the one in the user's file.
    QCOMPARE(given.sharedFolder, std::optional(std::filesystem::path("/given")));

    std::filesystem::create_directories(*journal.sharedFolder);
    {
      Window window(QStringLiteral("exam"));
      // The settings are passed on just as they were read, so the record found below proves the
      // way from the files to the journal, the question for the name included.
      window.form.SetJournal(journal);
      window.dialogs.names.push_back(QStringLiteral("Петрова Анна"));
      window.Load(kSampleKey);
      window.Start(QStringLiteral("1"));
      window.Answer(kSampleAnswers[0]);
      QVERIFY(window.form.WaitForJournal(std::chrono::seconds(5)));
    }
    const std::filesystem::path paths[] = {*journal.sharedFolder};
    const std::vector<quiz::journal::RunRecord> records = quiz::journal::ReadJournals(paths).records;
    QCOMPARE(records.size(), std::size_t{1});
    QCOMPARE(records[0].student, std::optional<std::string>("Петрова Анна"));
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME"}) qunsetenv(variable);
  }

  // README.md and the manual pages name the settings files the programs read.
  void theDocumentsNameTheSettingsFilesRead() {
    // The path is put together from the constants the programs use, so renaming the folder or the
    // file makes this test fail until the documents follow.
    const QString file =
        QLatin1String(quiz::window::kSettingsFolderName) + u'/' + QLatin1String(quiz::window::kSettingsFileName);
    for (const char* document : {"README.md", "docs/training.1", "docs/exam.1"}) {
      QFile read(QStringLiteral(QUIZ_EXAMPLES_DIR "/../") + QLatin1String(document));
      QVERIFY2(read.open(QIODevice::ReadOnly), document);
      // Manual pages write a hyphen as "\-". It is turned back before the search, as the name
      // would not be found in them otherwise.
      const QString text = QString::fromUtf8(read.readAll()).replace(QStringLiteral("\\-"), QStringLiteral("-"));
      QVERIFY2(text.contains(QStringLiteral("~/.config/") + file), document);
      QVERIFY2(text.contains(QStringLiteral("/etc/xdg/") + file), document);
      QVERIFY2(text.contains(QStringLiteral("XDG_CONFIG_DIRS")), document);
      QVERIFY2(!text.contains(QStringLiteral("training-exam.ini")), document);
    }
  }

  // A training run left after wrong tries alone is kept, its wrong tries in
  // `attempts`; each run asks the name, offering the one typed last, so a new
  // student at the window is recorded under a name of their own.
  void aTrainingRunLeftAfterWrongTriesIsRecorded() {
    QTemporaryDir folder;
    const std::filesystem::path shared = quiz::desktop::PathFromText(folder.path());
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path() + QStringLiteral("/local")));
    // A wrong option is chosen from the key: "б" if "а" is right, else "а".
    const QChar wrong = kSampleAnswers[0] == QChar(u'а') ? QChar(u'б') : QChar(u'а');
    {
      Window window(QStringLiteral("training"));
      window.form.SetJournal({shared, true, "1.0.0"});
      window.dialogs.names = {QStringLiteral("Петров Иван"), QStringLiteral("Сидорова Мария")};
      window.Load(kSampleKey);
      window.Start(QStringLiteral("1-3"));
      window.Answer(wrong);
      window.Answer(wrong);
      // Starting anew ends the first run, which has two wrong tries on question 1 and nothing
      // else, and asks for a name again.
      window.Start(QStringLiteral("1-2"));  // the next student
      window.Answer(kSampleAnswers[0]);
      window.Answer(kSampleAnswers[1] == QChar(u'г') ? QChar(u'в') : QChar(u'г'));
      window.form.close();  // left on question 2 after a wrong try
      // The close waits only until the record is kept; its delivery goes on.
      QVERIFY(window.form.WaitForJournal(std::chrono::seconds(30)));
      QCOMPARE(window.dialogs.namesOffered, (std::vector<QString>{QString(), QStringLiteral("Петров Иван")}));
    }
    const std::filesystem::path paths[] = {shared};
    const std::vector<quiz::journal::RunRecord> records = quiz::journal::ReadJournals(paths).records;
    QCOMPARE(records.size(), std::size_t{2});
    QCOMPARE(records[0].student, std::optional<std::string>("Петров Иван"));
    QVERIFY(!records[0].finished);
    // In training a question counts as asked once it is answered rightly, so this run has none and
    // no answers, but its two tries are kept.
    QCOMPARE(records[0].asked, 0);
    QVERIFY(records[0].answers.empty());
    QCOMPARE(records[0].attempts, std::optional(std::vector<std::int32_t>{2}));
    QCOMPARE(records[1].student, std::optional<std::string>("Сидорова Мария"));
    QCOMPARE(records[1].asked, 1);
    // The attempts may be one longer than the questions asked: question 1 was right at the first
    // try, and question 2 was left after one wrong try.
    QCOMPARE(records[1].attempts, std::optional(std::vector<std::int32_t>{1, 1}));
    qunsetenv("XDG_DATA_HOME");
  }

  // The toolkit's name dialog, by keys alone, as a screen reader meets it:
  // the name typed last is offered, Enter keeps it, typing replaces it.
  void theNameDialogTakesANameByKeys() {
    quiz::window::ToolkitDialogs dialogs(nullptr);
    // The keys have to be arranged before AskName is called, because it does not return until the
    // dialog is closed. The timer fires inside the dialog's own event loop, when the dialog is the
    // active modal widget.
    const auto typeIn = [](const QString& typed, QString* label) {
      // The text is captured by value, since the timer fires after typeIn has returned. The label
      // is reached through a pointer to a variable that lives as long as the test.
      QTimer::singleShot(0, [typed, label] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog != nullptr);
        if (label != nullptr) {
          // The texts of all labels are joined, so the comparison below also shows that the dialog
          // has no other label text.
          for (QLabel* shown : dialog->findChildren<QLabel*>()) *label += shown->text();
        }
        auto* edit = dialog->findChild<QLineEdit*>();
        QVERIFY(edit != nullptr);
        for (const QChar c : typed) {
          QTest::sendKeyEvent(QTest::Click, edit, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c),
                              Qt::NoModifier);
        }
        QTest::keyClick(edit, Qt::Key_Return);
      });
    };
    QString label;
    typeIn(QStringLiteral("Петрова Анна"), &label);
    QCOMPARE(dialogs.AskName(QStringLiteral("Title"), QString()),
             std::optional<QString>(QStringLiteral("Петрова Анна")));
    QCOMPARE(label, QStringLiteral("Фамилия и имя"));
    typeIn(QString(), nullptr);  // Enter alone
    QCOMPARE(dialogs.AskName(QStringLiteral("Title"), QStringLiteral("Петрова Анна")),
             std::optional<QString>(QStringLiteral("Петрова Анна")));
    // Nothing is deleted first, and yet the result is just the new name: the offered one must be
    // selected when the dialog opens.
    typeIn(QStringLiteral("Сидоров Илья"), nullptr);
    QCOMPARE(dialogs.AskName(QStringLiteral("Title"), QStringLiteral("Петрова Анна")),
             std::optional<QString>(QStringLiteral("Сидоров Илья")));
    // Escape gives no value at all, which a caller can tell from a name. The offered name is not
    // returned either.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    QCOMPARE(dialogs.AskName(QStringLiteral("Title"), QStringLiteral("Петрова Анна")), std::optional<QString>());
  }

  void aTestOpenedAtStartIsLoadedAsFromTheDialog() {
    Window window(QStringLiteral("exam"));
    TForm1& form = window.form;
    // No dialog takes part here, but the window must end as after one: controls revealed, focus in
    // the number box and the path remembered, which the later press of the button shows.
    form.OpenTestFile(kSampleKey);
    QVERIFY(window.dialogs.errors.empty());
    QCOMPARE(form.State().tab.ColumnCount(), 13);
    QVERIFY(form.Edit2->isVisible() && form.Button3->isVisible() && form.Ra1->isVisible());
    QCOMPARE(QApplication::focusWidget(), form.Edit2);
    window.Start(QStringLiteral("1-12"));
    QCOMPARE(form.Label1->text(), QStringLiteral("Вопрос№1"));
    window.Click(form.Button5);  // the dialog then offers the same file
    QCOMPARE(window.dialogs.asked.back().second.file, kSampleKey);

    // A second window starts without a test, so the hidden number box shows that the failed
    // opening revealed nothing.
    Window missing(QStringLiteral("training"));
    missing.form.OpenTestFile(QStringLiteral(QUIZ_EXAMPLES_DIR "/no-such.key"));
    QCOMPARE(missing.dialogs.errors.size(), std::size_t{1});
    QCOMPARE(missing.dialogs.errors[0].second, QStringLiteral("File not found."));
    QVERIFY(!missing.form.Edit2->isVisible());
  }

  void applicationTitle_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    // The title is the file name up to its first dot, with the first letter as it stands and the
    // rest in lower case: "EXAM.EXE" gives "Exam", "tRaInInG" gives "training" and "My.Quiz.v2"
    // gives "My". A name that starts with a dot leaves nothing.
    QTest::newRow("linux") << QStringLiteral("/usr/bin/training") << QStringLiteral("training");
    QTest::newRow("windows") << QStringLiteral("C:/Tests/EXAM.EXE") << QStringLiteral("Exam");
    QTest::newRow("dots") << QStringLiteral("/opt/My.Quiz.v2") << QStringLiteral("My");
    QTest::newRow("mixed") << QStringLiteral("tRaInInG") << QStringLiteral("training");
    QTest::newRow("capital") << QStringLiteral("/usr/bin/TRAINING") << QStringLiteral("Training");
    QTest::newRow("leading dot") << QStringLiteral("/x/.hidden") << QString();
  }

  void applicationTitle() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(quiz::window::ApplicationTitle(path), title);
  }

  void errorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // A full stop is added after a letter, Cyrillic ones included, or a digit. A message that ends
    // in another sign stays as it is, and so does an empty one.
    QTest::newRow("word") << QStringLiteral("File not found") << QStringLiteral("File not found.");
    QTest::newRow("number") << QStringLiteral("I/O error 7") << QStringLiteral("I/O error 7.");
    QTest::newRow("full stop") << QStringLiteral("Done.") << QStringLiteral("Done.");
    QTest::newRow("bracket") << QStringLiteral("(x)") << QStringLiteral("(x)");
    QTest::newRow("cyrillic") << QStringLiteral("вопросов") << QStringLiteral("вопросов.");
    QTest::newRow("empty") << QString() << QString();
  }

  void errorBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(quiz::window::ErrorBoxText(message), shown);
  }

  void windowFitsOnScreen_data() {
    QTest::addColumn<QRect>("designed");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("opened");
    const QRect large(0, 0, 1920, 1200);
    const QRect small(0, 0, 1280, 1024);
    // The place is kept while the window fits. Here its right edge is 111 + 811 = 922 of 1280 and
    // its bottom 258 + 605 = 863 of 1024.
    QTest::newRow("training fits") << QRect(111, 258, 811, 605) << small << QPoint(111, 258);
    QTest::newRow("exam fits a tall screen") << QRect(88, 499, 811, 605) << large << QPoint(88, 499);
    // The bottom would be at 499 + 605 = 1104, below 1024, so the top moves up to 1024 - 605 =
    // 419. The left edge stays, as each direction is fitted by itself.
    QTest::newRow("exam moves up") << QRect(88, 499, 811, 605) << small << QPoint(88, 419);
    // The window is wider than the screen, and 800 - 811 would be -11. The left edge stops at 0,
    // so the window's left part stays in view.
    QTest::newRow("narrow screen") << QRect(111, 258, 811, 605) << QRect(0, 0, 800, 900) << QPoint(0, 258);
    // The free area starts at 40 and ends at 40 + 728 = 768, so the top is 768 - 605 = 163.
    // Leaving out the panel's 40 pixels would give 123.
    QTest::newRow("panel on top") << QRect(88, 499, 811, 605) << QRect(0, 40, 1024, 728) << QPoint(88, 163);
    // The area ends at 540 and 540 - 605 is -65, so the top stops at 40, the start of the free
    // area and not of the screen: the title bar stays clear of the panel.
    QTest::newRow("screen too low") << QRect(88, 499, 811, 605) << QRect(0, 40, 1024, 500) << QPoint(88, 40);
  }

  void windowFitsOnScreen() {
    QFETCH(QRect, designed);
    QFETCH(QRect, available);
    QFETCH(QPoint, opened);
    QCOMPARE(quiz::window::FitOnScreen(designed, available), opened);
  }
};

// The macro writes a main that makes the QApplication and runs the tests. The class with Q_OBJECT
// is declared in this source and not in a header, so the code moc makes for it is included below
// it.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
