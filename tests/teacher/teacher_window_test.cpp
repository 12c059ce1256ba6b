// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests of the teacher's window: the real window on the offscreen
// platform, driven by keys and read through the accessibility interfaces a
// screen reader reads, with the modal dialogs and the launcher answered by
// the test.

#include "teacher/teacher_window.h"

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAccessible>
#include <QApplication>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>
#include <atomic>
#include <deque>
#include <fstream>
#include <iterator>

#include "authoring/check.h"
#include "engine/windows1251.h"

using quiz::teacher::FileChoice;
using quiz::teacher::FileQuestion;
using quiz::teacher::TeacherWindow;

namespace {

class ScriptedDialogs : public quiz::teacher::TeacherDialogs {
 public:
  std::optional<QString> ChooseFile(const FileQuestion& question) override {
    asked.push_back(question);
    if (answers.empty()) return std::nullopt;
    const std::optional<QString> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowError(const QString&, const QString& text) override { errors.push_back(text); }
  void ShowMessage(const QString&, const QString& text) override { messages.push_back(text); }
  bool Confirm(const QString&, const QString& text) override {
    confirmations.push_back(text);
    return confirm;
  }

  std::deque<std::optional<QString>> answers;
  std::vector<FileQuestion> asked;
  QStringList errors, messages, confirmations;
  bool confirm = false;
};

struct Launched {
  QString program;
  QStringList arguments;
};

struct Window {
  Window()
      : window(dialogs, [this](const QString& program, const QStringList& arguments) {
          launched.push_back({program, arguments});
          return true;
        }) {
    window.SetCheckPause(20);
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowExposed(&window)) qWarning("window not exposed");
  }
  // Opens through Ctrl+O and the open dialog, as a teacher does.
  void Open(const QString& path) {
    dialogs.answers.push_back(path);
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
  }
  void WaitForCheck() {
    QTRY_VERIFY(window.ChecksApplied() > checksSeen);
    window.FinishChecks();
    checksSeen = window.ChecksApplied();
  }

  ScriptedDialogs dialogs;
  std::vector<Launched> launched;
  TeacherWindow window;
  int checksSeen = 0;
};

void WriteFile(const QString& path, std::string_view bytes) {
  std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

std::string ReadFile(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A table's cells as a screen reader reads them, row by row.
QList<QStringList> ReadTable(QWidget* view) {
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
  QList<QStringList> rows;
  if (table == nullptr || table->tableInterface() == nullptr) return rows;
  QAccessibleTableInterface* cells = table->tableInterface();
  for (int row = 0; row < cells->rowCount(); ++row) {
    QStringList texts;
    for (int column = 0; column < cells->columnCount(); ++column) {
      texts.push_back(cells->cellAt(row, column)->text(QAccessible::Name));
    }
    rows.push_back(texts);
  }
  return rows;
}

QString NameOf(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name); }

// Each character as the key that types it, Cyrillic ones included.
void TypeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c), Qt::NoModifier);
  }
}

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

class TeacherWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Accessibility on before the first widget, as under a screen reader.
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    QVERIFY(QAccessible::isActive());
  }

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
    };
    for (const auto& [widget, name] : named) QCOMPARE(NameOf(widget), name);
    // The open dialog's filters, in the order a teacher meets them.
    w.Open(QString());
    QCOMPARE(w.dialogs.asked.back().filters,
             (QStringList{QStringLiteral("Все тесты и источники (*.key *.gift *.txt *.docx *.odt)"),
                          QStringLiteral("Тесты (*.key)"), QStringLiteral("Тексты (*.gift *.txt)"),
                          QStringLiteral("Документы (*.docx *.odt)"), QStringLiteral("Все файлы (*)")}));
  }

  // The whole cycle by keys: two errors seen with their lines, each jumped
  // to and fixed by typing, the pair saved, and the check of it passes.
  void errorsAreSeenJumpedToFixedAndThePairSaved() {
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("lesson.gift"));
    WriteFile(source, kTwoErrors);
    Window w;
    w.Open(source);
    w.WaitForCheck();
    QCOMPARE(w.window.windowTitle(), QStringLiteral("Учитель — lesson.gift"));
    const QList<QStringList> problems = ReadTable(w.window.problemsView);
    QCOMPARE(problems.size(), 2);
    QCOMPARE(problems[0][0], QStringLiteral("3"));
    QCOMPARE(problems[1][0], QStringLiteral("5"));
    QVERIFY(problems[0][3].contains(QStringLiteral("нет правильного ответа")));
    QCOMPARE(NameOf(w.window.summary), QStringLiteral("2 ошибки"));
    QVERIFY(ReadTable(w.window.questionsView).isEmpty());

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
             (QStringList{QStringLiteral("2"), QStringLiteral("Сколько будет 2 + 2?"), QStringLiteral("б")}));

    // The first save asks where, offering the source's name with .key.
    const QString key = folder.filePath(QStringLiteral("lesson.key"));
    w.dialogs.answers.push_back(key);
    QTest::keyClick(w.window.sourceText, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join(u'\n')));
    QCOMPARE(w.dialogs.asked.back().kind, FileChoice::Save);
    QCOMPARE(w.dialogs.asked.back().start, key);
    std::vector<quiz::authoring::Diagnostic> found;
    const auto test = quiz::authoring::ReadTest(key.toStdString(), found);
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
    QCOMPARE(w.window.windowTitle(), QStringLiteral("Учитель — lesson.gift"));
  }

  void aSaveWithErrorsIsRefusedAndWritesNothing() {
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("lesson.gift"));
    WriteFile(source, kTwoErrors);
    Window w;
    w.Open(source);
    w.WaitForCheck();
    w.dialogs.answers.push_back(folder.filePath(QStringLiteral("lesson.key")));
    QTest::keyClick(w.window.sourceText, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.dialogs.errors.size(), 1);
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("lesson.key"))));
    QVERIFY(ReadTable(w.window.problemsView).size() >= 2);
  }

  // A text is saved back in the encoding, mark and line ends it came in.
  void theTextIsSavedInTheFormItWasRead() {
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("lesson.txt"));
    // Windows-1251 with CR LF, as Notepad saves it.
    const QString first = QStringLiteral("Какая река самая длинная в Европе? {=Волга ~Дунай ~Днепр}");
    const QString second = QStringLiteral("Ещё вопрос? {=да ~нет}");
    const auto inCp1251 = [](const QString& text) {
      std::string bytes;
      for (const QChar c : text) bytes += quiz::windows1251::FromUnicode(c.unicode());
      return bytes;
    };
    WriteFile(source, inCp1251(first) + "\r\n");
    Window w;
    w.Open(source);
    w.WaitForCheck();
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

  void aKeyOpensReadOnlyAsItsGiftWithTheStudentsView() {
    Window w;
    w.Open(QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.key"));
    QCOMPARE(w.window.OpenedKind(), TeacherWindow::Kind::Key);
    QVERIFY(w.window.sourceText->isReadOnly());
    QVERIFY(w.window.sourceText->toPlainText().contains(QStringLiteral("=Волга")));
    QCOMPARE(NameOf(w.window.summary), QStringLiteral("12 вопросов, ошибок нет"));
    QCOMPARE(NameOf(w.window.saveTextButton), QStringLiteral("Сохранить текст как…"));
    w.window.questionsView->setFocus();
    w.window.questionsView->setCurrentIndex(w.window.questionsView->model()->index(0, 0));
    const QString shown = w.window.studentView->toPlainText();
    QVERIFY2(shown.startsWith(QStringLiteral("Вопрос№1\n")), qPrintable(shown));
    QVERIFY(shown.contains(QStringLiteral("\nб) Волга\n")));
    QCOMPARE(w.window.studentView->font().family(), QStringLiteral("MS Sans Serif"));
  }

  // A slow check of an old text that arrives after the check of a newer
  // one does not replace it.
  void aStaleCheckNeverReplacesANewerOne() {
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("lesson.gift"));
    WriteFile(source, "А? {=да ~нет}\n");
    Window w;
    w.Open(source);
    w.WaitForCheck();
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
    const QString source = folder.filePath(QStringLiteral("lesson.gift"));
    WriteFile(source, "А? {=да ~нет}\n\nБ? {~да =нет}\n");
    Window w;
    w.Open(source);
    w.WaitForCheck();
    QTest::keyClick(w.window.sourceText, Qt::Key_F5);
    QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join(u'\n')));
    QCOMPARE(w.launched.size(), 1u);
    QVERIFY(w.launched[0].program.endsWith(QStringLiteral("/training")));
    QCOMPARE(w.launched[0].arguments.size(), 1);
    const QString tried = w.launched[0].arguments[0];
    QVERIFY(tried.endsWith(QStringLiteral("lesson.key")));
    QVERIFY(!tried.startsWith(folder.path()));  // not saved beside the source unasked
    std::vector<quiz::authoring::Diagnostic> found;
    const auto test = quiz::authoring::ReadTest(tried.toStdString(), found);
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
  }
};

QTEST_MAIN(TeacherWindowTest)
#include "teacher_window_test.moc"
