// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests of the window as it opens: every component's place, size,
// font and order, the grids, the log's header column, and the parts of
// starting a program checked on their own (the command line, the title,
// the error box's text, the place on screen).

#include <QApplication>
#include <QHeaderView>
#include <QtTest>

#include "desktop/student_look.h"
#include "tests/support/window_driver.h"
#include "tests/window/window_test_helpers.h"
#include "window/dialogs.h"
#include "window/program_window.h"

using quiz::testing::BothPrograms;
using quiz::testing::IndexOf;
using quiz::testing::kSampleKey;
using quiz::testing::Window;
using quiz::window::TForm1;

// Checks how the window looks on opening and how a few helper functions in quiz::window turn input
// into results. Qt Test calls the private slots by itself: initTestCase once at the start, then
// the tests in declared order, each slot with a _data partner running once per row. A row reaches
// its test through QFETCH, so column names and types must match on both sides. The window tests
// build a fresh Window each time and share nothing through the class, while the others call plain
// functions and open no window.
class WindowLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before any window is built. The later font checks still see the design's names, because
  // QFont::family() returns the family asked for, not the one drawn with.
  void initTestCase() { quiz::desktop::SubstituteDesignFonts(); }

  // Has to fill a QString column named program, which layoutAtStart fetches.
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
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(form.minimumSize(), form.maximumSize());

    // The geometry is relative to the parent widget. The visible flag holds only while the form
    // itself is on show, since isVisible() is false inside a hidden window.
    struct Expected {
      QWidget* widget;
      QRect geometry;
      bool visible;
    };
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
    // A failed QCOMPARE returns from the test, so the first wrong component hides the ones after
    // it.
    for (const Expected& c : components) {
      QCOMPARE(c.widget->geometry(), c.geometry);
      QCOMPARE(c.widget->isVisible(), c.visible);
    }
    // Later components lie above earlier ones: tb above tab.
    const QObjectList& children = form.children();
    // Both grids start at (8, 432) and are 609 wide, so stacking decides which one is seen: tb, 73
    // high, covers all but the bottom 8 pixels of tab's 81.
    QVERIFY(children.indexOf(form.tb) > children.indexOf(form.tab));

    QCOMPARE(form.Button5->text(), QStringLiteral("Загрузить тест"));
    QCOMPARE(form.Button3->text(), QStringLiteral("Номера вопросов"));
    QCOMPARE(form.Button2->text(), QStringLiteral("След. вопрос"));
    QCOMPARE(form.Button8->text(), QStringLiteral("Количество вопросов"));
    QCOMPARE(form.Button4->text(), QStringLiteral("Сохранить тест"));
    QCOMPARE(form.Label1->text(), QStringLiteral("Вопрос № 1"));
    QCOMPARE(form.Edit2->text(), QStringLiteral(" "));
    // A single space, not an empty text. It matters to Button4, whose error quotes it: "' ' is not
    // a valid integer value."
    QCOMPARE(form.Edit1->text(), QStringLiteral(" "));
    QCOMPARE(form.Text(quiz::TextBox::Memo1), std::string("\r\n"));
    for (QRadioButton* option : {form.Ra1, form.Ra2, form.Ra3, form.Ra4}) QVERIFY(!option->isChecked());

    QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));
    // pixelSize() is -1 for a font set in points, so these checks also prove that sizes are fixed
    // in pixels and do not follow the screen's resolution.
    QCOMPARE(form.Button5->font().pixelSize(), 11);
    QCOMPARE(form.Memo1->font().pixelSize(), 19);
    for (QLabel* label : {form.Label1, form.Label2, form.Label3}) {
      QCOMPARE(label->font().family(), QStringLiteral("Times New Roman"));
      QCOMPARE(label->font().pixelSize(), 19);
      QVERIFY(label->font().bold());
    }
    // The colours of Button5 and Label2 are the only expectations here that depend on the program;
    // the rest must hold for both.
    const bool training = program == QLatin1String("training");
    QCOMPARE(form.Button5->palette().color(QPalette::ButtonText), training ? QColor(0, 0, 255) : QColor(0, 0, 0));
    QCOMPARE(form.Label2->palette().color(QPalette::WindowText), training ? QColor(255, 0, 0) : QColor(0, 0, 0));
    QCOMPARE(form.Label1->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    QCOMPARE(form.palette().color(QPalette::Window), QColor(240, 240, 240));

    QCOMPARE(QApplication::focusWidget(), form.Button5);  // Enter opens the dialog
    const QWidget* tabOrder[] = {form.Ra1,     form.Ra2,     form.Ra3,   form.Ra4,    form.tab,
                                 form.Edit1,   form.Button2, form.tb,    form.Memo1,  form.Button4,
                                 form.Button5, form.Button8, form.Edit2, form.Button3};
    // The grids' and the memo's inner viewports sit between them in the chain.
    const auto nextComponent = [&tabOrder](const QWidget* from) {
      // Follows the focus chain to the next widget listed in tabOrder. The chain is a ring, so the
      // loop ends at the latest when it comes back to the starting component, which is itself
      // listed.
      const QWidget* next = from->nextInFocusChain();
      while (std::find(std::begin(tabOrder), std::end(tabOrder), next) == std::end(tabOrder)) {
        next = next->nextInFocusChain();
      }
      return next;
    };
    // Fourteen components give thirteen neighbouring pairs. Stopping at i + 1 keeps the last
    // lookup inside the array, and the step from Button3 back to the start is not compared.
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i) QCOMPARE(nextComponent(tabOrder[i]), tabOrder[i + 1]);
    QVERIFY(!form.Edit2->accessibleName().isEmpty());
    QVERIFY(!form.Memo1->accessibleName().isEmpty());
    QVERIFY(!form.tb->accessibleName().isEmpty());
  }

  // Two ways of counting columns meet here: CellText and IndexOf count the row header as column 0,
  // while the model leaves it out, so table column 1 is model column 0.
  void gridsShowTheirTables() {
    Window window(QStringLiteral("exam"));
    TForm1& form = window.form;
    QCOMPARE(form.tab->model()->columnCount(), 4);  // and the row header
    QCOMPARE(form.tb->model()->columnCount(), 1);
    QCOMPARE(form.tab->CellText(0, 0), QStringLiteral("Вопрос№"));
    QCOMPARE(form.tab->CellText(0, 1), QStringLiteral("ответ"));
    QCOMPARE(form.tb->CellText(0, 0), QStringLiteral("Вопрос"));
    // A cell's pitch holds the cell and its 1-pixel grid line.
    QCOMPARE(form.tab->columnWidth(0), 56);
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
    // Lightness runs from 0 to 255 and the grey is 200, so the lines must be 140 or darker; 260 is
    // out of reach.
    QVERIFY(qAbs(lines.lightness() - grey.lightness()) >= 60);
    QCOMPARE(form.tb->verticalHeader()->palette().color(QPalette::Window), grey);
    // Takes table coordinates, column first and then row, and lets IndexOf find the model index.
    const auto flagsOf = [](quiz::window::StringGrid* grid, int column, int row) {
      return grid->model()->flags(IndexOf(grid, column, row));
    };
    // Only the key grid's answer cells take typing: row 0 holds its captions, and the log is
    // read-only.
    QVERIFY(flagsOf(form.tab, 1, 1) & Qt::ItemIsEditable);
    QVERIFY(!(flagsOf(form.tab, 1, 0) & Qt::ItemIsEditable));
    QVERIFY(!IndexOf(form.tab, 0, 1).isValid());  // column 0 is the row header
    QVERIFY(form.tab->verticalHeader()->isVisibleTo(form.tab));
    QVERIFY(!(flagsOf(form.tb, 1, 1) & Qt::ItemIsEditable));

    // An answer typed into the key grid goes into the table itself.
    QVERIFY(form.tab->model()->setData(IndexOf(form.tab, 2, 1), QStringLiteral("г")));
    // The table stores Windows-1251 bytes, not Unicode, so "г" arrives as the single byte E3.
    QCOMPARE(form.State().tab.Cell(2, 1), std::string("\xE3"));
  }

  // Once the header column is gone, its cells become ordinary model cells. The model's 4 columns
  // are then the label column plus questions 1 to 3, "Вопрос" is found at model index (0, 0), and
  // the cell below it can be selected.
  void theLogLosesItsHeaderColumnForGoodAfterAZero() {
    Window window(QStringLiteral("exam"));
    TForm1& form = window.form;
    window.Load(kSampleKey);
    window.Start(QStringLiteral("1-3"));
    QVERIFY(form.tb->verticalHeader()->isVisibleTo(form.tb));
    window.Start(QStringLiteral("0"));  // the log's column count falls to 1
    window.Start(QStringLiteral("1-3"));
    QVERIFY(!form.tb->verticalHeader()->isVisibleTo(form.tb));
    QCOMPARE(form.tb->model()->columnCount(), 4);
    QCOMPARE(form.tb->model()->data(form.tb->model()->index(0, 0)).toString(), QStringLiteral("Вопрос"));
    QVERIFY(form.tb->model()->flags(form.tb->model()->index(1, 0)) & Qt::ItemIsSelectable);
  }

  void commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("testFile");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("version");
    QTest::addColumn<bool>("refused");
    QTest::newRow("none") << QStringList{} << QString() << false << false << false;
    QTest::newRow("a file") << QStringList{QStringLiteral("a.key")} << QStringLiteral("a.key") << false << false
                            << false;
    // The word after -platform belongs to that option. If it were not skipped, "offscreen" would
    // be taken for the test file and a.key for a second one.
    QTest::newRow("toolkit options pass")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--style=fusion"),
                       QStringLiteral("a.key"), QStringLiteral("-reverse")}
        << QStringLiteral("a.key") << false << false << false;
    // After -- a leading dash no longer marks an option.
    QTest::newRow("a file after --") << QStringList{QStringLiteral("--"), QStringLiteral("-odd.key")}
                                     << QStringLiteral("-odd.key") << false << false << false;
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << QString() << true << false << false;
    // The second file causes the refusal, yet testFile keeps the first.
    QTest::newRow("two files") << QStringList{QStringLiteral("a.key"), QStringLiteral("b.key")}
                               << QStringLiteral("a.key") << false << false << true;
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << QString() << true << false << false;
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << QString() << false << true << false;
    // --journal takes the next argument as its folder, so /j is not read as the test file.
    QTest::newRow("journal options") << QStringList{QStringLiteral("--journal"), QStringLiteral("/j"),
                                                    QStringLiteral("--ask-name"), QStringLiteral("a.key")}
                                     << QStringLiteral("a.key") << false << false << false;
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
    // No file reads as an empty string here, which is why rows without one hold QString().
    QCOMPARE(line.testFile.value_or(QString()), testFile);
    QCOMPARE(line.help, help);
    QCOMPARE(line.version, version);
    // Only the presence of an error is compared, not its wording.
    QCOMPARE(!line.error.isEmpty(), refused);
    QCOMPARE(quiz::window::UsageLine(QStringLiteral("exam")),
             QStringLiteral("Использование: exam [--journal ПАПКА] [--ask-name] [ФАЙЛ_КЛЮЧА]"));
  }

  // The rows fix the rule: drop the folders, cut at the first dot, keep the first letter's case
  // and lower the rest. EXAM.EXE gives "Exam", My.Quiz.v2 gives "My", and a name that starts with
  // a dot leaves nothing.
  void applicationTitle_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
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

  // A full stop is added only after a letter or digit, Cyrillic included. Text ending in other
  // punctuation stays as it is, and empty text stays empty.
  void errorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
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
    QTest::newRow("training fits") << QRect(111, 258, 811, 605) << small << QPoint(111, 258);
    QTest::newRow("exam fits a tall screen") << QRect(88, 499, 811, 605) << large << QPoint(88, 499);
    // The bottom edge would be 499 + 605 = 1104 on a screen 1024 high, so the top becomes 1024 -
    // 605 = 419. Using QRect::bottom(), which is 1023, would give 418.
    QTest::newRow("exam moves up") << QRect(88, 499, 811, 605) << small << QPoint(88, 419);
    // 800 - 811 is -11, so the left edge stops at 0 and the window's right side runs off the
    // screen.
    QTest::newRow("narrow screen") << QRect(111, 258, 811, 605) << QRect(0, 0, 800, 900) << QPoint(0, 258);
    // The available area ends at 40 + 728 = 768, not at its height, so the top is 768 - 605 = 163.
    QTest::newRow("panel on top") << QRect(88, 499, 811, 605) << QRect(0, 40, 1024, 728) << QPoint(88, 163);
    // 540 - 605 is -65, above the area, so the top stops at 40 and the title bar stays in reach.
    QTest::newRow("screen too low") << QRect(88, 499, 811, 605) << QRect(0, 40, 1024, 500) << QPoint(88, 40);
  }

  // Only a position comes back; a window too big for the screen is moved, not shrunk.
  void windowFitsOnScreen() {
    QFETCH(QRect, designed);
    QFETCH(QRect, available);
    QFETCH(QPoint, opened);
    QCOMPARE(quiz::window::FitOnScreen(designed, available), opened);
  }
};

// Supplies main() with the QApplication that widgets need. The moc include has to follow the
// class, because a Q_OBJECT class in a .cpp file gets its meta-object code that way.
QTEST_MAIN(WindowLayoutTest)
#include "layout_test.moc"
