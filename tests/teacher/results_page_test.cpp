// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests of the teacher's page "Результаты": the sample class's
// journal read, filtered, sorted and followed, the page's keys, a share
// that hangs, and the report saved as quiztool writes it.

#include "teacher/results_page.h"

#include <QDir>
#include <QHeaderView>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "report/report_request.h"
#include "teacher/runs_model.h"
#include "teacher/teacher_settings.h"
#include "tests/teacher/teacher_fixture.h"

// The fixture's window, dialogs and readings.
using namespace quiz::teacher_tests;

namespace {

// The sample class's journal, copied so that a test may add to it.
QString CopyOfSampleJournal(const QTemporaryDir& folder) {
  const QString copy = folder.filePath(QStringLiteral("journal"));
  std::filesystem::copy(QUIZ_EXAMPLES_DIR "/journal", quiz::desktop::PathFromText(copy));
  return copy;
}

void SetLabSetting(const QString& key, const QString& value) {
  const QString file = qEnvironmentVariable("XDG_CONFIG_DIRS") + QStringLiteral("/training-exam/training-exam.conf");
  QSettings(file, QSettings::IniFormat).setValue(key, value);
}

int Column(const QString& heading, QAbstractItemModel* model) {
  for (int column = 0; column < model->columnCount(); ++column) {
    if (model->headerData(column, Qt::Horizontal).toString() == heading) return column;
  }
  return -1;
}

// The window on its page "Результаты", over a copy of the sample class's
// journal read whole.
struct ResultsWindow : Window {
  ResultsWindow() : journal(CopyOfSampleJournal(folder)), page(*window.resultsPage) {
    window.tabs->setCurrentWidget(&page);
    page.OpenFolder(journal);
    page.FinishReading();
  }

  QTemporaryDir folder;
  QString journal;
  quiz::teacher::ResultsPage& page;
};

}  // namespace

class TeacherResultsPageTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;

 private slots:
  void initTestCase() { QVERIFY(quiz::teacher_tests::UseOwnHomeAndScreenReader(home_)); }

  // The page opens the lab's journal folder by itself; the one the teacher
  // chooses is remembered and wins the next time.
  void theResultsPageOpensTheLabsJournalAndRemembersTheChosenOne() {
    QTemporaryDir folder;
    const QString lab = CopyOfSampleJournal(folder);
    SetLabSetting(QStringLiteral("journal/folder"), lab);
    {
      Window w;
      w.window.tabs->setCurrentWidget(w.window.resultsPage);
      QCOMPARE(w.window.resultsPage->folderField->text(), lab);
      w.window.resultsPage->FinishReading();
      QCOMPARE(ReadTable(w.window.resultsPage->runsView).size(), 24);
      const QString chosen = folder.filePath(QStringLiteral("other"));
      QDir().mkpath(chosen);
      w.dialogs.folder = chosen;
      QTest::mouseClick(w.window.resultsPage->chooseFolderButton, Qt::LeftButton);
      w.window.resultsPage->FinishReading();
      QCOMPARE(ReadTable(w.window.resultsPage->runsView).size(), 0);
    }
    Window again;
    again.window.tabs->setCurrentWidget(again.window.resultsPage);
    QCOMPARE(again.window.resultsPage->folderField->text(), folder.filePath(QStringLiteral("other")));
    SetLabSetting(QStringLiteral("journal/folder"), QString());
    QSettings(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/training-exam/training-exam.conf"),
              QSettings::IniFormat)
        .remove(QStringLiteral("teacher/journalFolder"));
  }

  // The runs as quiztool results reports them: the columns, the counts,
  // sorting by a header, each filter, a run's answers, the questions and
  // the grades, and a record appended while the page is open.
  // A record's names are shown as quiztool results quotes them: a
  // right-to-left override turns no text around.
  void aRecordsTextIsQuotedAsQuiztoolQuotesIt() {
    quiz::journal::RunRecord record;
    record.time = "2026-12-22T10:00:00+03:00";
    record.program = "exam";
    record.student = "Ива\u202Eнов";
    record.test = "/класс/rtl\u202Egpj.exe.key";
    quiz::teacher::RunsModel model;
    model.Add({record});
    const auto cell = [&](const char* heading) {
      return model.index(0, Column(QString::fromUtf8(heading), &model)).data().toString();
    };
    QVERIFY2(cell("Ученик").contains(QStringLiteral("Ива\\u202Eнов")), qPrintable(cell("Ученик")));
    QVERIFY2(cell("Тест").contains(QStringLiteral("rtl\\u202Egpj.exe")), qPrintable(cell("Тест")));
    QVERIFY(!cell("Ученик").contains(QChar(0x202E)) && !cell("Тест").contains(QChar(0x202E)));
  }

  void theResultsPageShowsFiltersAndSortsTheRuns() {
    ResultsWindow w;
    quiz::teacher::ResultsPage& page = w.page;
    const QString& journal = w.journal;
    QAbstractItemModel* model = page.runsView->model();
    QStringList headings;
    for (int column = 0; column < model->columnCount(); ++column) {
      headings.push_back(model->headerData(column, Qt::Horizontal).toString());
    }
    QCOMPARE(headings, (QStringList{"Дата", "Ученик", "Компьютер", "Программа", "Тест", "Задано", "Верно", "Балл",
                                    "Оценка", "Время", "Закончен", "Защищён"}));
    QCOMPARE(ReadTable(page.runsView).size(), 24);
    QCOMPARE(NameOf(page.gradesLabel), QStringLiteral("Оценки: «5» — 4, «4» — 4, «3» — 5, «2» — 2"));
    QVERIFY(NameOf(page.problemsLabel).isEmpty());

    // A click on a header sorts by it, a second reverses.
    const int score = Column(QStringLiteral("Балл"), model);
    QHeaderView* header = page.runsView->horizontalHeader();
    const QPoint atScore(header->sectionViewportPosition(score) + 5, 5);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, atScore);
    const auto scoreAt = [&](int row) { return model->index(row, score).data().toString(); };
    const bool ascending = header->sortIndicatorOrder() == Qt::AscendingOrder;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, atScore);
    QVERIFY(header->sortIndicatorOrder() != (ascending ? Qt::AscendingOrder : Qt::DescendingOrder));
    const QString highest = header->sortIndicatorOrder() == Qt::DescendingOrder ? scoreAt(0) : scoreAt(23);
    QCOMPARE(highest, QStringLiteral("100,0"));

    // Each filter, by keys into its field.
    page.studentField->setFocus();
    TypeText(page.studentField, QStringLiteral("иванов"));
    QCOMPARE(ReadTable(page.runsView).size(), 3);
    page.studentField->clear();
    page.sinceField->setFocus();
    TypeText(page.sinceField, QStringLiteral("22.12.2026"));
    QCOMPARE(ReadTable(page.runsView).size(), 16);
    page.untilField->setFocus();
    TypeText(page.untilField, QStringLiteral("21.12.2026"));
    QCOMPARE(ReadTable(page.runsView).size(), 0);
    page.sinceField->clear();
    page.untilField->clear();
    QCOMPARE(page.testFilter->itemText(0), QStringLiteral("Все тесты"));
    QCOMPARE(page.testFilter->itemText(1), QStringLiteral("geography.key"));
    page.testFilter->setCurrentIndex(1);
    QCOMPARE(ReadTable(page.runsView).size(), 24);

    // The questions of the chosen test, hardest first, with their shares as text.
    const QList<QStringList> questions = ReadTable(page.questionsView);
    QCOMPARE(questions.size(), 12);
    const auto share = [](const QStringList& row) { return row[1].chopped(2).toDouble(); };
    for (int i = 1; i < questions.size(); ++i) QVERIFY(share(questions[i - 1]) <= share(questions[i]));
    QVERIFY(questions[0][1].endsWith(QStringLiteral(" %")));

    // A run's answers, question by question.
    page.runsView->setFocus();
    page.runsView->setCurrentIndex(model->index(0, 0));
    QTest::keyClick(page.runsView, Qt::Key_Return);
    QVERIFY(page.answersView->toPlainText().contains(QStringLiteral("Вопрос №")));

    // A record appended by a student's computer appears by itself; a torn line is named.
    page.SetRefreshInterval(20);
    const QString file = QDir(journal).entryInfoList({QStringLiteral("*.jsonl")}).front().filePath();
    std::string first = ReadFile(file);
    first = first.substr(0, first.find('\n'));
    const std::string id = "\"id\":\"";
    const std::size_t at = first.find(id) + id.size();
    first.replace(at, 8, "00000000");
    std::ofstream(quiz::desktop::PathFromText(file), std::ios::app) << first << "\n{torn\n";
    QTRY_COMPARE(ReadTable(page.runsView).size(), 25);
    QVERIFY2(NameOf(page.problemsLabel).startsWith(QStringLiteral("1 строка журнала не учтена")),
             qPrintable(NameOf(page.problemsLabel)));
    // A file's name is shown as it is, never as markup: a tag where the
    // system allows one in a name, else an entity that markup would turn
    // into "<" (Windows allows no "<" or ">" in a name).
#ifdef _WIN32
    const QString markup = QStringLiteral("&lt;img src=x&gt;-u.jsonl");
#else
    const QString markup = QStringLiteral("<img src=x>-u.jsonl");
#endif
    WriteFile(QDir(journal).filePath(markup), "{torn\n");
    QTRY_VERIFY(NameOf(page.problemsLabel).contains(markup + QStringLiteral(":1:")));
    QCOMPARE(page.problemsLabel->textFormat(), Qt::PlainText);
  }

  // Tab reaches every control of the page, in the order it is read: top to
  // bottom, left to right, and round to the first again.
  void tabReachesEveryControlOfTheResultsPageInReadingOrder() {
    ResultsWindow w;
    quiz::teacher::ResultsPage& page = w.page;
    const QString& journal = w.journal;
    QVERIFY(page.problemsLabel->isHidden());  // nothing to say, so no stop for Tab
    WriteFile(QDir(journal).filePath(QStringLiteral("torn-u.jsonl")), "{torn\n");
    page.Refresh();
    page.FinishReading();
    QVERIFY(!NameOf(page.problemsLabel).isEmpty());
    const QList<QWidget*> expected = {
        page.folderField, page.chooseFolderButton, page.testsField,   page.chooseTestsButton, page.testFilter,
        page.sinceField,  page.untilField,         page.studentField, page.runsView,          page.problemsLabel,
        page.answersView, page.questionsView,      page.gradesLabel,  page.saveReportButton};
    page.folderField->setFocus();
    QCOMPARE(QApplication::focusWidget(), page.folderField);
    QList<QWidget*> reached = {page.folderField};
    for (int step = 0; step < 40; ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* now = QApplication::focusWidget();
      if (now == page.folderField) break;
      if (page.isAncestorOf(now)) reached.push_back(now);
    }
    // Each by its place in the expected order, so that a failure reads as one.
    const auto places = [&expected](const QList<QWidget*>& widgets) {
      QStringList said;
      for (QWidget* widget : widgets) {
        const qsizetype place = expected.indexOf(widget);
        said.push_back(place < 0 ? QString::fromLatin1(widget->metaObject()->className()) : QString::number(place));
      }
      return said.join(u' ');
    };
    QCOMPARE(places(reached), places(expected));
  }

  // A share that hangs holds its read's thread, never the window: the page
  // says in its own text that it is reading, answers keys and closes while
  // the read waits, and a hung read that ends late never replaces the
  // result of a folder opened after it.
  void aHungJournalReadNeverHoldsTheWindow() {
    QTemporaryDir folder;
    const QString journal = CopyOfSampleJournal(folder);
    const QString empty = folder.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    struct Hang {
      QSemaphore gate;
      std::atomic<int> ended = 0;
    };
    const auto hung = std::make_shared<Hang>();
    const auto hanging = [hung](quiz::journal::JournalFollower& follower) {
      hung->gate.acquire();
      quiz::journal::JournalsRead read = follower.Look();
      ++hung->ended;
      return read;
    };
    auto w = std::make_unique<Window>();
    quiz::teacher::ResultsPage& page = *w->window.resultsPage;
    w->window.tabs->setCurrentWidget(&page);
    page.FinishReading();
    page.SetLook(hanging);
    page.OpenFolder(journal);
    QVERIFY(page.Reading());
    QCOMPARE(NameOf(page.readingLabel), QStringLiteral("Журнал читается…"));
    QTest::qWait(50);
    page.studentField->setFocus();
    TypeText(page.studentField, QStringLiteral("иванов"));
    QCOMPARE(page.studentField->text(), QStringLiteral("иванов"));
    QCOMPARE(ReadTable(page.runsView).size(), 0);

    // Another folder, read at once, while the first still hangs.
    page.SetLook([](quiz::journal::JournalFollower& follower) { return follower.Look(); });
    page.OpenFolder(empty);
    page.FinishReading();
    QVERIFY(NameOf(page.readingLabel).isEmpty());
    hung->gate.release();
    QTRY_COMPARE(hung->ended.load(), 1);
    QTest::qWait(50);
    QCOMPARE(page.runs->rowCount(), 0);
    QCOMPARE(page.folderField->text(), empty);

    // The window closes while a read hangs; the read ends after it, to no one.
    page.SetLook(hanging);
    page.OpenFolder(journal);
    QVERIFY(page.Reading());
    w->window.close();
    w.reset();
    hung->gate.release();
    QTRY_COMPARE(hung->ended.load(), 2);
    QTest::qWait(50);
  }

  // The report is the file quiztool results writes for the same filters.
  void theReportIsTheOneQuiztoolWrites() {
    ResultsWindow w;
    quiz::teacher::ResultsPage& page = w.page;
    const QTemporaryDir& folder = w.folder;
    const QString& journal = w.journal;
    TypeText(page.sinceField, QStringLiteral("22.12.2026"));
    const QString saved = folder.filePath(QStringLiteral("отчёт.csv"));
    w.dialogs.answers.push_back(saved);
    QTest::mouseClick(page.saveReportButton, Qt::LeftButton);
    page.FinishSaving();
    QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join(u'\n')));
    const QString expected = folder.filePath(QStringLiteral("quiztool.csv"));
    QProcess quiztool;
    quiztool.start(QStringLiteral(QUIZTOOL),
                   {QStringLiteral("results"), QStringLiteral("--since"), QStringLiteral("22.12.2026"),
                    QStringLiteral("--csv"), expected, journal});
    QVERIFY(quiztool.waitForFinished());
    QCOMPARE(ReadFile(saved), ReadFile(expected));
    QVERIFY(ReadFile(saved).size() > 100);
  }

  // Dates as the filters ask for them, and each column as wide as what it
  // holds: no name or heading cut, the last column no wider than its own.
  void theRunsShowDatesDayFirstInColumnsSizedToTheirTexts() {
    ResultsWindow w;
    quiz::teacher::ResultsPage& page = w.page;
    page.resize(1270, 700);
    QAbstractItemModel* model = page.runsView->model();
    const int date = Column(QStringLiteral("Дата"), model);
    const QRegularExpression dayFirst(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"));
    for (const QStringList& row : ReadTable(page.runsView))
      QVERIFY2(dayFirst.match(row[date]).hasMatch(), qPrintable(row[date]));
    const QFontMetrics metrics = page.runsView->fontMetrics();
    for (QTableView* view : {page.runsView, page.questionsView}) {
      if (view == page.questionsView) page.testFilter->setCurrentIndex(1);
      QAbstractItemModel* shown = view->model();
      for (int column = 0; column < shown->columnCount(); ++column) {
        int widest = metrics.horizontalAdvance(shown->headerData(column, Qt::Horizontal).toString());
        for (int row = 0; row < shown->rowCount(); ++row) {
          widest = std::max(widest, metrics.horizontalAdvance(shown->index(row, column).data().toString()));
        }
        QVERIFY2(view->columnWidth(column) >= widest, qPrintable(shown->headerData(column, Qt::Horizontal).toString()));
      }
    }
    const int finished = Column(QStringLiteral("Закончен"), model);
    QVERIFY(page.runsView->columnWidth(finished) < 3 * metrics.horizontalAdvance(QStringLiteral("Закончен")));
    page.runsView->setCurrentIndex(model->index(0, 0));
    QVERIFY2(page.answersView->toPlainText().section(u'\n', 0, 0).contains(QStringLiteral(".12.2026 ")),
             qPrintable(page.answersView->toPlainText()));
  }

  // The page grows with the window: the runs, a run's answers and the
  // questions take the room a larger window gives.
  void theResultsPanesGrowWithTheWindow() {
    ResultsWindow w;
    const QStringList stayed = PanesNotGrowing(w.window, {w.page.runsView, w.page.answersView, w.page.questionsView});
    QVERIFY2(stayed.isEmpty(), qPrintable(stayed.join(u' ')));
  }

  // The report is offered beside the journal folder, by a name of its own,
  // and is saved for a chosen test as for all of them.
  void theReportOfAChosenTestIsSavedBesideTheJournal() {
    ResultsWindow w;
    quiz::teacher::ResultsPage& page = w.page;
    page.testFilter->setCurrentIndex(1);
    QTest::mouseClick(page.saveReportButton, Qt::LeftButton);
    QCOMPARE(w.dialogs.asked.back().start, w.folder.filePath(QStringLiteral("отчёт.xlsx")));
    const QString saved = w.folder.filePath(QStringLiteral("geography.csv"));
    w.dialogs.answers.push_back(saved);
    QTest::mouseClick(page.saveReportButton, Qt::LeftButton);
    page.FinishSaving();
    QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join(u'\n')));
    QCOMPARE(std::ranges::count(ReadFile(saved), '\n'), 25);
  }

  // The tests' folder, chosen on the page, is where the questions' texts
  // are found, as quiztool's --tests finds them, and it is remembered.
  void theTestsFolderGivesTheQuestionsTheirTexts() {
    {
      ResultsWindow w;
      quiz::teacher::ResultsPage& page = w.page;
      page.testFilter->setCurrentIndex(1);
      QVERIFY(ReadTable(page.questionsView).front()[3].isEmpty());
      w.dialogs.folder = QStringLiteral(QUIZ_EXAMPLES_DIR);
      QTest::mouseClick(page.chooseTestsButton, Qt::LeftButton);
      QCOMPARE(page.testsField->text(), QStringLiteral(QUIZ_EXAMPLES_DIR));
      for (const QStringList& row : ReadTable(page.questionsView)) QVERIFY2(!row[3].isEmpty(), qPrintable(row[0]));
      const QString saved = w.folder.filePath(QStringLiteral("итоги.csv"));
      const QString expected = w.folder.filePath(QStringLiteral("quiztool.csv"));
      w.dialogs.answers.push_back(saved);
      QTest::mouseClick(page.saveReportButton, Qt::LeftButton);
      page.FinishSaving();
      QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join(u'\n')));
      QProcess quiztool;
      quiztool.start(QStringLiteral(QUIZTOOL),
                     {QStringLiteral("results"), QStringLiteral("--tests"), QStringLiteral(QUIZ_EXAMPLES_DIR),
                      QStringLiteral("--csv"), expected, w.journal});
      QVERIFY(quiztool.waitForFinished());
      const auto questionsOf = [](const QString& runs) {
        return ReadFile(quiz::desktop::TextFromPath(quiz::report::QuestionsFileOf(quiz::desktop::PathFromText(runs))));
      };
      QVERIFY(questionsOf(saved).find("Какая река") != std::string::npos);
      QCOMPARE(questionsOf(saved), questionsOf(expected));
    }
    Window again;
    QCOMPARE(again.window.resultsPage->testsField->text(), QStringLiteral(QUIZ_EXAMPLES_DIR));
    again.window.resultsPage->testsField->clear();
    quiz::teacher::RememberTestsFolder(QString());
  }

  // A report refused says why, in the words quiztool uses, and writes nothing.
  void aRefusedReportSaysWhyAndWritesNothing() {
    ResultsWindow w;
    quiz::teacher::ResultsPage& page = w.page;
    const QTemporaryDir& folder = w.folder;
    const QString& journal = w.journal;
    struct Case {
      QString file, reason;
    };
    const Case cases[] = {
        {journal + QStringLiteral("/отчёт.html"), QStringLiteral("это внутри папки журналов, которая читается")},
        {folder.filePath(QStringLiteral("отчёт.jsonl")),
         QStringLiteral("отчёт не пишется в файл .jsonl: его приняли бы за журнал")},
    };
    for (const Case& c : cases) {
      w.dialogs.errors.clear();
      w.dialogs.answers.push_back(c.file);
      QTest::mouseClick(page.saveReportButton, Qt::LeftButton);
      page.FinishSaving();
      QCOMPARE(w.dialogs.errors.size(), 1);
      QCOMPARE(w.dialogs.errors[0], QStringLiteral("Отчёт не сохранён.\n") + c.file + QStringLiteral(": ") + c.reason);
      QVERIFY(!QFileInfo::exists(c.file));
    }
  }

  // A report is made on a thread of its own: while it waits on a hung
  // share the page answers keys and a second press starts no second save;
  // the outcome is shown once it comes, and not at all once the window is gone.
  void aHungReportNeverHoldsTheWindow() {
    struct Hang {
      QSemaphore gate;
      std::atomic<int> made = 0;
    };
    const auto hung = std::make_shared<Hang>();
    auto w = std::make_unique<ResultsWindow>();
    quiz::teacher::ResultsPage& page = w->page;
    // Bounded, so that a save the window waited for fails the test below instead of hanging it.
    page.SetMakeReport([hung](const quiz::report::ReportRequest& request) {
      (void)hung->gate.tryAcquire(1, 120'000);
      ++hung->made;
      return quiz::report::MakeReport(request);
    });
    const QString saved = w->folder.filePath(QStringLiteral("отчёт.jsonl"));
    w->dialogs.answers = {saved, saved};
    QTest::mouseClick(page.saveReportButton, Qt::LeftButton);
    QVERIFY(page.Saving());
    QTest::mouseClick(page.saveReportButton, Qt::LeftButton);
    QCOMPARE(w->dialogs.answers.size(), 1);  // the second press asked for no file
    page.studentField->setFocus();
    TypeText(page.studentField, QStringLiteral("иванов"));
    QCOMPARE(page.studentField->text(), QStringLiteral("иванов"));
    QVERIFY(w->dialogs.errors.isEmpty());
    hung->gate.release();
    page.FinishSaving();
    QCOMPARE(hung->made.load(), 1);
    QCOMPARE(w->dialogs.errors.size(), 1);
    QVERIFY2(w->dialogs.errors[0].contains(QStringLiteral("его приняли бы за журнал")),
             qPrintable(w->dialogs.errors[0]));

    // The window closes while a save hangs; its outcome comes after, to no one.
    w->dialogs.answers = {saved};
    QTest::mouseClick(page.saveReportButton, Qt::LeftButton);
    QVERIFY(page.Saving());
    w->window.close();
    w.reset();
    hung->gate.release();
    QTRY_COMPARE(hung->made.load(), 2);
    QTest::qWait(50);
  }
};

QTEST_MAIN(TeacherResultsPageTest)
#include "results_page_test.moc"
