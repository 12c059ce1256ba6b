// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests of the teacher's page "Тест": the real window on the
// offscreen platform, driven by keys and read through the accessibility
// interfaces a screen reader reads, with the modal dialogs and the launcher
// answered by the test.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>
#include <atomic>
#include <filesystem>

#include "authoring/check.h"
#include "engine/windows1251.h"
#include "keeper/protected_test.h"
#include "tests/teacher/teacher_fixture.h"

// The fixture's window, dialogs and readings.
using namespace quiz::teacher_tests;

namespace {

// The end of the training program's path, as each system names it.
#ifdef _WIN32
const QString kTrainingProgram = QStringLiteral("/training.exe");
#else
const QString kTrainingProgram = QStringLiteral("/training");
#endif

// Why a test is not published where the lab has no group: on Linux the
// group is missing, on Windows there is no keeper at all.
#ifdef _WIN32
const QString kNoLabGroup = QStringLiteral("на Windows хранителя тестов нет");
#else
const QString kNoLabGroup = QStringLiteral("нет группы training-exam");
#endif

int CursorLine(const TeacherWindow& window) { return window.sourceText->textCursor().blockNumber() + 1; }

// Replaces the line the cursor is on, by keys.
void RetypeLine(QWidget* editor, const QString& text) {
  QTest::keyClick(editor, Qt::Key_Home);
  QTest::keyClick(editor, Qt::Key_End, Qt::ShiftModifier);
  TypeText(editor, text);
}

// Two questions of three with an error each, on lines 3 and 5.
constexpr std::string_view kTwoErrors =
    "Столица России? {=Москва ~Казань}\n"
    "\n"
    "Сколько будет 2 + 2? {~3 ~5}\n"
    "\n"
    "Какого цвета небо? {=синего =зелёного}\n";

}  // namespace

class TeacherTestPageTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;

 private slots:
  void initTestCase() { QVERIFY(quiz::teacher_tests::UseOwnHomeAndScreenReader(home_)); }

  void everyControlHasItsNameAndBothPagesTheirTabs() {
    Window w;
    QCOMPARE(w.window.windowTitle(), QStringLiteral("Учитель"));
    QCOMPARE(w.window.tabs->tabText(0), QStringLiteral("Тест"));
    QCOMPARE(w.window.tabs->tabText(1), QStringLiteral("Результаты"));
    const std::pair<QWidget*, QString> named[] = {
        {w.window.openButton, QStringLiteral("Открыть…")},
        {w.window.sourceText, QStringLiteral("Текст теста")},
        {w.window.questionsView, QStringLiteral("Вопросы")},
        {w.window.studentView, QStringLiteral("Как увидит ученик")},
        {w.window.problemsView, QStringLiteral("Замечания")},
        {w.window.saveTestButton, QStringLiteral("Сохранить тест")},
        {w.window.saveTextButton, QStringLiteral("Сохранить текст")},
        {w.window.tryButton, QStringLiteral("Попробовать")},
        {w.window.exportButton, QStringLiteral("Экспорт…")},
        {w.window.publishButton, QStringLiteral("Опубликовать для класса…")},
    };
    for (const auto& [widget, name] : named) QCOMPARE(NameOf(widget), name);
    // The open dialog's filters, in the order a teacher meets them.
    w.Open(QString());
    QCOMPARE(w.dialogs.asked.size(), std::size_t{1});  // Ctrl+O reached the window
    QCOMPARE(w.dialogs.asked.back().filters,
             (QStringList{QStringLiteral("Все тесты и источники (*.key *.gift *.txt *.docx *.docm *.odt)"),
                          QStringLiteral("Тест (*.key)"), QStringLiteral("Текст теста GIFT (*.gift)"),
                          QStringLiteral("Текст теста (*.txt)"), QStringLiteral("Документ Word (*.docx)"),
                          QStringLiteral("Документ Word с макросами (*.docm)"),
                          QStringLiteral("Документ OpenDocument (*.odt)"), QStringLiteral("Все файлы (*)")}));
  }

  // The page grows with the window: the text, the tables and the student's
  // view take the room a larger window gives.
  void thePanesGrowWithTheWindow() {
    Window w;
    const QStringList stayed = PanesNotGrowing(
        w.window, {w.window.sourceText, w.window.questionsView, w.window.studentView, w.window.problemsView});
    QVERIFY2(stayed.isEmpty(), qPrintable(stayed.join(u' ')));
  }

  // A remark is read whole: wrapped in its row however long it is, and
  // whole with its place in the status line once its row is current.
  void aRemarkIsReadWhole() {
    QTemporaryDir folder;
    Window w;
    w.window.resize(1270, 760);
    w.OpenWritten(folder, QStringLiteral("lesson.gift"), kTwoErrors);
    QVERIFY(!w.window.keyShownAs->isVisible());  // a source is shown as it is
    QTableView* view = w.window.problemsView;
    const QModelIndex remark = view->model()->index(0, 3);
    const QString text = remark.data().toString();
    QVERIFY2(text.startsWith(QStringLiteral("нет правильного ответа: отметьте его знаком «=»")), qPrintable(text));
    const QRect cell = view->visualRect(remark);
    const QRect needed =
        view->fontMetrics().boundingRect(QRect(0, 0, cell.width() - 8, 10'000), Qt::TextWordWrap, text);
    QVERIFY2(cell.height() >= needed.height(),
             qPrintable(QStringLiteral("%1 < %2").arg(cell.height()).arg(needed.height())));
    view->setFocus();
    view->setCurrentIndex(view->model()->index(1, 0));
    view->setCurrentIndex(remark);
    QCOMPARE(NameOf(w.window.statusLine),
             folder.filePath(QStringLiteral("lesson.gift")) + QStringLiteral(":3: ") + text);
  }

  // Saving or trying a test with errors is refused before any question of
  // where, saying which error to fix first; a save that worked says so.
  void aTestWithErrorsIsNeitherSavedNorTriedAndSaysWhatToFix() {
    QTemporaryDir folder;
    Window w;
    const QString source = w.OpenWritten(folder, QStringLiteral("lesson.gift"), kTwoErrors);
    const std::size_t asked = w.dialogs.asked.size();
    w.dialogs.answers.push_back(folder.filePath(QStringLiteral("lesson.key")));
    QTest::keyClick(w.window.sourceText, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.dialogs.asked.size(), asked);
    QTest::keyClick(w.window.sourceText, Qt::Key_F5);
    QVERIFY(w.launched.empty());
    QCOMPARE(w.dialogs.errors.size(), 2);
    const QString fix = QStringLiteral(
        "сначала исправьте ошибки в «Замечаниях» (2 ошибки). Первая — строка 3, вопрос 2: "
        "нет правильного ответа");
    QVERIFY2(w.dialogs.errors[0].startsWith(QStringLiteral("Тест не сохранён: ") + fix),
             qPrintable(w.dialogs.errors[0]));
    QVERIFY2(w.dialogs.errors[1].startsWith(QStringLiteral("Попробовать тест нельзя, пока в нём есть ошибки: ") + fix),
             qPrintable(w.dialogs.errors[1]));
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("lesson.key"))));

    WriteFile(source, "Столица России? {=Москва ~Казань}\n");
    w.window.CheckDisk();
    w.WaitForCheck();
    QTest::keyClick(w.window.sourceText, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.dialogs.asked.size(), asked + 1);
    QCOMPARE(NameOf(w.window.statusLine),
             QStringLiteral("Тест сохранён: %1 (и текст вопросов в папке obj рядом с ним).")
                 .arg(folder.filePath(QStringLiteral("lesson.key"))));
  }

  // The whole cycle by keys: two errors seen with their lines, each jumped
  // to and fixed by typing, the pair saved, and the check of it passes.
  void errorsAreSeenJumpedToFixedAndThePairSaved() {
    QTemporaryDir folder;
    Window w;
    const QString source = w.OpenWritten(folder, QStringLiteral("lesson.gift"), kTwoErrors);
    QCOMPARE(w.window.windowTitle(), QStringLiteral("Учитель — lesson.gift"));
    const QList<QStringList> problems = ReadTable(w.window.problemsView);
    QCOMPARE(problems.size(), 2);
    QCOMPARE(problems[0][0], QStringLiteral("3"));
    QCOMPARE(problems[1][0], QStringLiteral("5"));
    QVERIFY(problems[0][3].contains(QStringLiteral("нет правильного ответа")));
    QCOMPARE(NameOf(w.window.summary), QStringLiteral("2 ошибки"));
    QCOMPARE(problems[0][1], QStringLiteral("2"));
    QCOMPARE(problems[1][1], QStringLiteral("3"));
    // The question that reads is listed while the others have errors.
    QCOMPARE(ReadTable(w.window.questionsView),
             (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("а"), QStringLiteral("Столица России?")}}));

    // Enter on a remark puts the cursor at the start of its line.
    w.window.problemsView->setFocus();
    w.window.problemsView->setCurrentIndex(w.window.problemsView->model()->index(0, 0));
    QTest::keyClick(w.window.problemsView, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.window.sourceText);
    QCOMPARE(CursorLine(w.window), 3);
    QCOMPARE(w.window.sourceText->textCursor().positionInBlock(), 0);
    RetypeLine(w.window.sourceText, QStringLiteral("Сколько будет 2 + 2? {~3 =4 ~5}"));
    QCOMPARE(w.window.windowTitle(), QStringLiteral("Учитель — lesson.gift*"));
    w.WaitForCheck();
    QCOMPARE(NameOf(w.window.summary), QStringLiteral("1 ошибка"));
    QCOMPARE(ReadTable(w.window.problemsView).front()[0], QStringLiteral("5"));

    w.window.problemsView->setFocus();
    w.window.problemsView->setCurrentIndex(w.window.problemsView->model()->index(0, 0));
    QTest::keyClick(w.window.problemsView, Qt::Key_Enter);
    QCOMPARE(CursorLine(w.window), 5);
    RetypeLine(w.window.sourceText, QStringLiteral("Какого цвета небо? {=синего ~зелёного}"));
    w.WaitForCheck();
    QCOMPARE(NameOf(w.window.summary), QStringLiteral("3 вопроса, ошибок нет"));
    QVERIFY(ReadTable(w.window.problemsView).isEmpty());
    const QList<QStringList> questions = ReadTable(w.window.questionsView);
    QCOMPARE(questions.size(), 3);
    QCOMPARE(questions[1],
             (QStringList{QStringLiteral("2"), QStringLiteral("б"), QStringLiteral("Сколько будет 2 + 2?")}));

    // The first save asks where, offering the source's name with .key.
    const QString key = folder.filePath(QStringLiteral("lesson.key"));
    w.dialogs.answers.push_back(key);
    QTest::keyClick(w.window.sourceText, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join(u'\n')));
    QCOMPARE(w.dialogs.asked.back().kind, FileChoice::Save);
    QCOMPARE(w.dialogs.asked.back().start, key);
    std::vector<quiz::authoring::Diagnostic> found;
    const auto test = quiz::authoring::ReadTest(quiz::desktop::PathFromText(key), found);
    QVERIFY(test.has_value());
    QVERIFY(quiz::authoring::CheckTest(*test).empty() && found.empty());
    QCOMPARE(test->records.size(), 3u * 256u);
    // The second goes to the same place without asking.
    const std::size_t asked = w.dialogs.asked.size();
    QTest::keyClick(w.window.sourceText, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.dialogs.asked.size(), asked);
    // The source itself is still as it was on disk until its text is saved.
    QCOMPARE(ReadFile(source), std::string(kTwoErrors));
    QTest::keyClick(w.window.sourceText, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(ReadFile(source).find("{~3 =4 ~5}") != std::string::npos);
    QCOMPARE(NameOf(w.window.statusLine), QStringLiteral("Текст сохранён: ") + source);
    QCOMPARE(w.window.windowTitle(), QStringLiteral("Учитель — lesson.gift"));
  }

  void aSaveWithErrorsIsRefusedAndWritesNothing() {
    QTemporaryDir folder;
    Window w;
    const QString source = w.OpenWritten(folder, QStringLiteral("lesson.gift"), kTwoErrors);
    w.dialogs.answers.push_back(folder.filePath(QStringLiteral("lesson.key")));
    QTest::keyClick(w.window.sourceText, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.dialogs.errors.size(), 1);
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("lesson.key"))));
    QVERIFY(ReadTable(w.window.problemsView).size() >= 2);
  }

  // An Aiken source whose second question of four is bad: the other three
  // are listed under the numbers make gives them, each shown as the student
  // sees it, the remark names question 2, and neither save nor export makes
  // a test of the three.
  void theQuestionsThatReadAreListedBesideAnError() {
    QTemporaryDir folder;
    Window w;
    w.OpenWritten(folder, QStringLiteral("lesson.txt"),
                  "Столица России?\nА) Москва\nБ) Казань\nОТВЕТ: А\n\n"
                  "Сколько будет 2 + 2?\nА) 3\nБ) 4\n\n"
                  "Какого цвета небо?\nА) зелёного\nБ) синего\nОТВЕТ: Б\n\n"
                  "Самая длинная река Европы?\nА) Волга\nБ) Дунай\nОТВЕТ: А\n");
    QCOMPARE(ReadTable(w.window.questionsView),
             (QList<QStringList>{
                 {QStringLiteral("1"), QStringLiteral("а"), QStringLiteral("Столица России?")},
                 {QStringLiteral("3"), QStringLiteral("б"), QStringLiteral("Какого цвета небо?")},
                 {QStringLiteral("4"), QStringLiteral("а"), QStringLiteral("Самая длинная река Европы?")},
             }));
    const QList<QStringList> problems = ReadTable(w.window.problemsView);
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems[0][0], QStringLiteral("6"));
    QCOMPARE(problems[0][1], QStringLiteral("2"));
    QVERIFY2(problems[0][3].contains(QStringLiteral("нет строки ответа")), qPrintable(problems[0][3]));
    QCOMPARE(NameOf(w.window.summary), QStringLiteral("1 ошибка"));

    w.window.questionsView->setFocus();
    w.window.questionsView->setCurrentIndex(w.window.questionsView->model()->index(1, 0));
    const QString shown = w.window.studentView->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("Какого цвета небо?")), qPrintable(shown));
    QVERIFY2(shown.contains(u'3'), qPrintable(shown));
    QVERIFY2(!shown.contains(u'2'), qPrintable(shown));

    QTest::mouseClick(w.window.exportButton, Qt::LeftButton);
    QCOMPARE(w.dialogs.errors.size(), 1);
    QVERIFY2(w.dialogs.errors[0].contains(QStringLiteral("исправьте ошибки")), qPrintable(w.dialogs.errors[0]));
    w.dialogs.answers.push_back(folder.filePath(QStringLiteral("lesson.key")));
    QTest::keyClick(w.window.sourceText, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("lesson.key"))));
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("lesson.txt.key"))));
  }

  // A text is saved back in the encoding, mark and line ends it came in.
  void theTextIsSavedInTheFormItWasRead() {
    QTemporaryDir folder;
    // Windows-1251 with CR LF, as Notepad saves it.
    const QString first = QStringLiteral("Какая река самая длинная в Европе? {=Волга ~Дунай ~Днепр}");
    const QString second = QStringLiteral("Ещё вопрос? {=да ~нет}");
    const auto inCp1251 = [](const QString& text) {
      std::string bytes;
      for (const QChar c : text) bytes += quiz::windows1251::FromUnicode(c.unicode());
      return bytes;
    };
    Window w;
    const QString source = w.OpenWritten(folder, QStringLiteral("lesson.txt"), inCp1251(first) + "\r\n");
    QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join(u'\n')));
    QCOMPARE(w.window.sourceText->toPlainText(), first + u'\n');
    w.window.sourceText->setFocus();
    QTest::keyClick(w.window.sourceText, Qt::Key_End, Qt::ControlModifier);
    TypeText(w.window.sourceText, second);
    QTest::keyClick(w.window.sourceText, Qt::Key_Return);
    QTest::keyClick(w.window.sourceText, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(ReadFile(source), inCp1251(first) + "\r\n" + inCp1251(second) + "\r\n");
    // A character the code page lacks is refused with its line, and the file kept.
    TypeText(w.window.sourceText, QStringLiteral("€ ✓"));
    QTest::keyClick(w.window.sourceText, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.dialogs.errors.size(), 1);
    QVERIFY2(w.dialogs.errors[0].contains(QStringLiteral(":3: ")), qPrintable(w.dialogs.errors[0]));
    QCOMPARE(ReadFile(source), inCp1251(first) + "\r\n" + inCp1251(second) + "\r\n");
  }

  // What is no test nor source is refused in one line, and the file open
  // before stays open as it was.
  void aFileThatIsNoSourceIsRefusedAndTheOpenOneStays() {
    Window w;
    w.Open(QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.key"));
    const QString text = w.window.sourceText->toPlainText();
    QTemporaryDir folder;
    const QString page = folder.filePath(QStringLiteral("report.html"));
    WriteFile(page, "<!DOCTYPE html>\n<html lang=\"ru\"><body>Отчёт</body></html>\n");
    const std::pair<QString, QString> refused[] = {
        {page, QStringLiteral("страница HTML")},
        {folder.path(), QStringLiteral("это не обычный файл")},
        {folder.filePath(QStringLiteral("missing.gift")), QStringLiteral("файл не найден")},
    };
    for (const auto& [path, why] : refused) {
      w.dialogs.errors.clear();
      w.Open(path);
      QCOMPARE(w.dialogs.errors.size(), 1);
      QVERIFY2(w.dialogs.errors[0].contains(why), qPrintable(w.dialogs.errors[0]));
      QVERIFY(!w.dialogs.errors[0].contains(u'\n'));
      QCOMPARE(w.window.OpenedKind(), TeacherWindow::Kind::Key);
      QCOMPARE(w.window.windowTitle(), QStringLiteral("Учитель — geography.key"));
      QCOMPARE(w.window.sourceText->toPlainText(), text);
      QCOMPARE(NameOf(w.window.summary), QStringLiteral("12 вопросов, ошибок нет"));
    }
  }

  // A slow check of an old text that arrives after the check of a newer
  // one does not replace it.
  void aStaleCheckNeverReplacesANewerOne() {
    QTemporaryDir folder;
    Window w;
    const QString source = w.OpenWritten(folder, QStringLiteral("lesson.gift"), "А? {=да ~нет}\n");
    QSemaphore release;
    std::atomic<bool> slowStarted = false;
    w.window.SetChecker([&](std::string text, const std::filesystem::path&, const std::filesystem::path&) {
      quiz::teacher::CheckResult result;
      const bool old = text.find("старый") != std::string::npos;
      if (old) {
        slowStarted = true;
        release.acquire();
      }
      result.problems.push_back({quiz::authoring::Severity::Error, "lesson.gift", 1, old ? "старый" : "новый"});
      return result;
    });
    w.window.sourceText->setFocus();
    TypeText(w.window.sourceText, QStringLiteral("старый "));
    QTRY_VERIFY(slowStarted.load());
    QTest::keyClick(w.window.sourceText, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(w.window.sourceText, Qt::Key_Delete);  // the newer text: "тарый …"
    QTRY_COMPARE(ReadTable(w.window.problemsView).value(0).value(3), QStringLiteral("новый"));
    release.release();
    w.window.FinishChecks();
    QCOMPARE(ReadTable(w.window.problemsView).value(0).value(3), QStringLiteral("новый"));
  }

  // F5 tries the test as a student: training with a key of it, made on a
  // pair of its own while the test has not been saved.
  void tryingStartsTrainingWithTheTest() {
    QTemporaryDir folder;
    Window w;
    const QString source = w.OpenWritten(folder, QStringLiteral("lesson.gift"), "А? {=да ~нет}\n\nБ? {~да =нет}\n");
    QTest::keyClick(w.window.sourceText, Qt::Key_F5);
    QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join(u'\n')));
    QCOMPARE(w.launched.size(), 1u);
    QVERIFY2(w.launched[0].program.endsWith(kTrainingProgram), qPrintable(w.launched[0].program));
    QCOMPARE(w.launched[0].arguments.size(), 1);
    const QString tried = w.launched[0].arguments[0];
    QVERIFY(tried.endsWith(QStringLiteral("lesson.key")));
    QVERIFY(!tried.startsWith(folder.path()));  // not saved beside the source unasked
    std::vector<quiz::authoring::Diagnostic> found;
    const auto test = quiz::authoring::ReadTest(quiz::desktop::PathFromText(tried), found);
    QVERIFY(test.has_value() && quiz::authoring::CheckTest(*test).empty());
    QCOMPARE(test->records.size(), 2u * 256u);
    // A saved test is tried as saved.
    const QString key = folder.filePath(QStringLiteral("lesson.key"));
    w.dialogs.answers.push_back(key);
    QTest::keyClick(w.window.sourceText, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(w.window.sourceText, Qt::Key_F5);
    QCOMPARE(w.launched.back().arguments, QStringList{key});
  }

  void editsAreNotDroppedWithoutAsking() {
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("lesson.gift"));
    WriteFile(source, "А? {=да ~нет}\n");
    Window w;
    w.Open(source);
    w.window.sourceText->setFocus();
    TypeText(w.window.sourceText, QStringLiteral("правка "));
    w.dialogs.confirm = false;
    w.Open(QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.key"));
    QCOMPARE(w.dialogs.confirmations.size(), 1);
    QCOMPARE(w.window.OpenedKind(), TeacherWindow::Kind::TextSource);
    QVERIFY(w.window.sourceText->toPlainText().startsWith(QStringLiteral("правка ")));
  }

  // A document opens as the text read from it, read-only, with a word on
  // where to edit it; its questions are read from the document itself.
  void aDocumentOpensReadOnlyAsItsText() {
    QTemporaryDir folder;
    const QString document = folder.filePath(QStringLiteral("geo.docx"));
    Window w;
    w.Open(QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.key"));
    w.dialogs.answers.push_back(document);
    QTest::mouseClick(w.window.exportButton, Qt::LeftButton);
    QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join(u'\n')));
    w.Open(document);
    QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join(u'\n')));
    QCOMPARE(w.window.OpenedKind(), TeacherWindow::Kind::Document);
    QVERIFY(w.window.sourceText->isReadOnly());
    QVERIFY(w.window.documentNote->isVisible());
    QVERIFY(w.window.sourceText->toPlainText().contains(QStringLiteral("Волга")));
    QCOMPARE(NameOf(w.window.summary), QStringLiteral("12 вопросов, ошибок нет"));
    QCOMPARE(ReadTable(w.window.questionsView).size(), 12);
    // Saved as a pair, it is the sample test again.
    const QString key = folder.filePath(QStringLiteral("geo.key"));
    w.dialogs.answers.push_back(key);
    QTest::keyClick(w.window.sourceText, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ReadFile(key), ReadFile(QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.key")));
  }

  // A file another program changed is read again by itself and the window
  // says so; edits not saved are kept unless the teacher lets them go.
  void aFileChangedOnDiskIsReadAgainWithoutLosingEdits() {
    QTemporaryDir folder;
    Window w;
    const QString source = w.OpenWritten(folder, QStringLiteral("lesson.gift"), "А? {=да ~нет}\n");
    WriteFile(source, "А? {=да ~нет}\n\nБ? {~да =нет}\n");
    w.window.CheckDisk();
    w.window.FinishOpening();  // read again on a thread of its own
    QCOMPARE(w.window.sourceText->toPlainText(), QStringLiteral("А? {=да ~нет}\n\nБ? {~да =нет}\n"));
    QVERIFY(NameOf(w.window.statusLine).contains(QStringLiteral("прочитан заново")));
    w.WaitForCheck();
    QCOMPARE(NameOf(w.window.summary), QStringLiteral("2 вопроса, ошибок нет"));
    // Nothing changed: nothing read.
    w.window.CheckDisk();
    QVERIFY(w.dialogs.confirmations.isEmpty());

    w.window.sourceText->setFocus();
    TypeText(w.window.sourceText, QStringLiteral("правка "));
    WriteFile(source, "В? {=да ~нет}\n");
    w.dialogs.confirm = false;
    w.window.CheckDisk();
    QCOMPARE(w.dialogs.confirmations.size(), 1);
    QVERIFY(w.window.sourceText->toPlainText().contains(QStringLiteral("правка ")));
    QVERIFY(NameOf(w.window.statusLine).contains(QStringLiteral("оставлены ваши правки")));
    // The teacher's own save is no change by another program.
    QTest::keyClick(w.window.sourceText, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    w.window.CheckDisk();
    QCOMPARE(w.dialogs.confirmations.size(), 1);
    QVERIFY(w.window.sourceText->toPlainText().contains(QStringLiteral("правка ")));
  }

  // Another program rewrites the file again and again while the question
  // of its change is on screen: one question, whose answer is for them all.
  void oneQuestionForAFileRewrittenWhileItIsAsked() {
    QTemporaryDir folder;
    Window w;
    const QString source = w.OpenWritten(folder, QStringLiteral("lesson.gift"), "А? {=да ~нет}\n");
    w.window.sourceText->setFocus();
    TypeText(w.window.sourceText, QStringLiteral("правка "));
    w.dialogs.confirm = false;
    w.dialogs.whileConfirming = [&] {
      for (int i = 0; i < 12; ++i) {
        WriteFile(source, "Б" + std::string(static_cast<std::size_t>(i) + 1, '?') + " {=да ~нет}\n");
        QFile(source).setFileTime(QDateTime::currentDateTime().addSecs(i + 1), QFileDevice::FileModificationTime);
        w.window.CheckDisk();
      }
    };
    WriteFile(source, "В? {=да ~нет}\n");
    w.window.CheckDisk();
    w.window.CheckDisk();
    QCOMPARE(w.dialogs.confirmations.size(), 1);
    QVERIFY(w.window.sourceText->toPlainText().contains(QStringLiteral("правка ")));
  }

  // A file is read on a thread of its own: the window takes events while
  // a large source is read, and of two opens the later one wins.
  void aFileIsReadOffTheWindowsThreadAndTheLaterOpenWins() {
    QTemporaryDir folder;
    Window w;
    std::string large;
    while (large.size() < (8u << 20)) large += "Столица России? {=Москва ~Казань ~Тверь ~Омск}\n\n";
    const QString big = folder.filePath(QStringLiteral("big.gift"));
    WriteFile(big, large);
    const QString small = folder.filePath(QStringLiteral("small.gift"));
    WriteFile(small, "Сколько будет 2 + 2? {=4 ~5}\n");
    {
      // A window closed while a file is read is gone before the read ends.
      Window closing;
      QVERIFY(closing.window.OpenFile(big));
    }
    QVERIFY(w.window.OpenFile(big));
    QCOMPARE(NameOf(w.window.statusLine), QStringLiteral("Файл «big.gift» читается…"));
    QVERIFY(w.window.sourceText->toPlainText().isEmpty());
    QVERIFY(w.window.OpenFile(small));
    w.WaitForCheck();
    QCOMPARE(w.window.sourceText->toPlainText(), QStringLiteral("Сколько будет 2 + 2? {=4 ~5}\n"));
    QCOMPARE(w.window.windowTitle(), QStringLiteral("Учитель — small.gift"));
    QCOMPARE(NameOf(w.window.summary), QStringLiteral("1 вопрос, ошибок нет"));
  }

  // The numbers of a long text stand in a margin as wide as they need, and
  // the text starts after it, as soon as it opens and after a resize.
  void theLineNumbersNeverCoverTheText() {
    QTemporaryDir folder;
    Window w;
    std::string lines;
    for (int i = 0; i < 750; ++i) lines += "Вопрос? {=да ~нет}\n\n";
    w.OpenWritten(folder, QStringLiteral("long.gift"), lines);
    const auto expectBeside = [&] {
      const QRect margin = w.window.sourceText->MarginGeometry();
      QCOMPARE(margin.width(), w.window.sourceText->MarginWidth());
      QVERIFY2(w.window.sourceText->viewport()->geometry().left() >= margin.right() + 1,
               qPrintable(QStringLiteral("margin %1, text from %2")
                              .arg(margin.right())
                              .arg(w.window.sourceText->viewport()->geometry().left())));
    };
    QVERIFY(w.window.sourceText->MarginWidth() >
            8 + w.window.sourceText->fontMetrics().horizontalAdvance(QLatin1Char('9')) * 3);  // four digits
    expectBeside();
    w.window.resize(w.window.width() + 40, w.window.height());
    QCoreApplication::processEvents();
    expectBeside();
  }

  // A file dropped on the window opens as one chosen in the dialog, and
  // joins the recent files that the next window offers.
  void aDroppedFileOpensAndIsOfferedAmongTheRecentOnes() {
    const QString key = QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.key");
    {
      Window w;
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(key)});
      QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&w.window, &enter);
      QVERIFY(enter.isAccepted());
      QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&w.window, &drop);
      w.window.FinishOpening();
      QCOMPARE(w.window.OpenedKind(), TeacherWindow::Kind::Key);
      QCOMPARE(w.window.windowTitle(), QStringLiteral("Учитель — geography.key"));
    }
    Window again;
    QMenu* recent = again.window.recentButton->menu();
    QVERIFY(!recent->actions().isEmpty());
    QCOMPARE(recent->actions().front()->text(), key);
    recent->actions().front()->trigger();
    again.window.FinishOpening();
    QCOMPARE(again.window.OpenedKind(), TeacherWindow::Kind::Key);
  }

  // The text changes while the export dialog is open, before any check of
  // it: what is written is the text as it is when the dialog closes,
  // checked again, and a text with an error is refused.
  void exportWritesTheTextAsItIsWhenTheDialogCloses() {
    QTemporaryDir folder;
    Window w;
    w.OpenWritten(folder, QStringLiteral("lesson.gift"),
                  "Столица России? {=Москва ~Казань}\n\nСколько будет 2 + 2? {=4 ~5}\n");
    w.window.SetCheckPause(600'000);  // no check of an edit comes on its own
    const QString gift = folder.filePath(QStringLiteral("out.gift"));
    const auto retypeFirstLine = [&](const QString& line) {
      return [&w, line] {
        w.window.sourceText->moveCursor(QTextCursor::Start);
        RetypeLine(w.window.sourceText, line);
      };
    };
    w.dialogs.whileAsking = retypeFirstLine(QStringLiteral("Столица России? {~Москва ~Казань}"));
    w.dialogs.answers.push_back(gift);
    QTest::mouseClick(w.window.exportButton, Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(gift));
    QCOMPARE(w.dialogs.errors.size(), 1);
    QVERIFY2(w.dialogs.errors[0].startsWith(QStringLiteral("Тест не выгружен: сначала исправьте ошибки")),
             qPrintable(w.dialogs.errors[0]));
    QCOMPARE(NameOf(w.window.summary), QStringLiteral("1 ошибка"));

    retypeFirstLine(QStringLiteral("Столица Франции? {=Париж ~Лион}"))();
    w.dialogs.whileAsking = retypeFirstLine(QStringLiteral("Столица Италии? {=Рим ~Милан}"));
    w.dialogs.answers.push_back(gift);
    QTest::mouseClick(w.window.exportButton, Qt::LeftButton);
    QCOMPARE(w.dialogs.errors.size(), 1);
    const std::string written = ReadFile(gift);
    QVERIFY2(written.find("Столица Италии?") != std::string::npos, written.c_str());
    QVERIFY2(written.find("Париж") == std::string::npos && written.find("=4") != std::string::npos, written.c_str());
  }

  void exportWritesGiftAndAiken() {
    QTemporaryDir folder;
    Window w;
    w.Open(QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.key"));
    const QString aiken = folder.filePath(QStringLiteral("geo.txt"));
    w.dialogs.answers.push_back(aiken);
    QTest::mouseClick(w.window.exportButton, Qt::LeftButton);
    QVERIFY(ReadFile(aiken).find("ОТВЕТ: Б") != std::string::npos);
    const QString gift = folder.filePath(QStringLiteral("geo.gift"));
    w.dialogs.answers.push_back(gift);
    QTest::mouseClick(w.window.exportButton, Qt::LeftButton);
    QVERIFY(ReadFile(gift).find("=Волга") != std::string::npos);
    QVERIFY(w.dialogs.errors.isEmpty());
    QCOMPARE(NameOf(w.window.statusLine), QStringLiteral("Тест выгружен: ") + gift);
  }

  // Published for the class where the lab's group is, refused in words
  // where there is none; a source is published only once saved.
  void publishingGivesTheTestToTheLabsGroupOrSaysWhy() {
    QTemporaryDir folder;
    Window w;
    w.Open(QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.key"));
    w.dialogs.folder = folder.filePath(QStringLiteral("class"));
    QTest::mouseClick(w.window.publishButton, Qt::LeftButton);
    const QString key = folder.filePath(QStringLiteral("class/geography.key"));
    if (!quiz::keeper::LabGroup()) {
      QCOMPARE(w.dialogs.errors.size(), 1);
      QVERIFY2(w.dialogs.errors.front().contains(kNoLabGroup), qPrintable(w.dialogs.errors.front()));
      QVERIFY(!QFileInfo::exists(key));
      return;
    }
    QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join(u'\n')));
    QCOMPARE(ReadFile(key), ReadFile(QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.key")));
    QCOMPARE(QFileInfo(key).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                               QFileDevice::WriteUser | QFileDevice::ReadGroup);
    QVERIFY(NameOf(w.window.statusLine).contains(QStringLiteral("опубликован для класса")));
    // Asked, and "Нет" is for the exam only; "Да" lets students practise.
    QVERIFY(w.dialogs.confirmations.back().contains(QStringLiteral("тренироваться")));
    QVERIFY(NameOf(w.window.statusLine).contains(QStringLiteral("только для экзамена")));
    w.dialogs.confirm = true;
    w.dialogs.folder = folder.filePath(QStringLiteral("practice"));
    QTest::mouseClick(w.window.publishButton, Qt::LeftButton);
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("practice/geography.key"))).permissions() & QFileDevice::ExeGroup);
    QVERIFY(NameOf(w.window.statusLine).contains(QStringLiteral("можно и тренироваться")));
    w.OpenWritten(folder, QStringLiteral("new.gift"), "Сколько будет 2 + 2? {~3 =4}\n");
    QTest::mouseClick(w.window.publishButton, Qt::LeftButton);
    QVERIFY(w.dialogs.errors.back().contains(QStringLiteral("сначала сохраните")));
  }
};

QTEST_MAIN(TeacherTestPageTest)
#include "test_page_test.moc"
