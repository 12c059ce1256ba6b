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
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>
#include <atomic>
#include <deque>
#include <fstream>
#include <iterator>

#include "authoring/check.h"
#include "engine/windows1251.h"
#include "teacher/results_page.h"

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
  std::optional<QString> ChooseFolder(const QString&, const QString&) override { return folder; }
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
  std::optional<QString> folder;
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

  QTemporaryDir home_;

  // The sample class's journal, copied so that a test may add to it.
  static QString CopyOfSampleJournal(const QTemporaryDir& folder) {
    const QString copy = folder.filePath(QStringLiteral("journal"));
    std::filesystem::copy(QUIZ_EXAMPLES_DIR "/journal", copy.toStdString());
    return copy;
  }

  static void SetLabSetting(const QString& key, const QString& value) {
    const QString file = qEnvironmentVariable("XDG_CONFIG_DIRS") + QStringLiteral("/training-exam/training-exam.conf");
    QSettings(file, QSettings::IniFormat).setValue(key, value);
  }

  static int Column(const QString& heading, QAbstractItemModel* model) {
    for (int column = 0; column < model->columnCount(); ++column) {
      if (model->headerData(column, Qt::Horizontal).toString() == heading) return column;
    }
    return -1;
  }

 private slots:
  void initTestCase() {
    // The settings files and this computer's journal are the test's own.
    QVERIFY(home_.isValid());
    qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", home_.filePath(QStringLiteral("system")).toUtf8());
    qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toUtf8());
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

  // An Aiken source whose second question of four is bad: the other three
  // are listed under the numbers make gives them, each shown as the student
  // sees it, the remark names question 2, and neither save nor export makes
  // a test of the three.
  void theQuestionsThatReadAreListedBesideAnError() {
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("lesson.txt"));
    WriteFile(source,
              "Столица России?\nА) Москва\nБ) Казань\nОТВЕТ: А\n\n"
              "Сколько будет 2 + 2?\nА) 3\nБ) 4\n\n"
              "Какого цвета небо?\nА) зелёного\nБ) синего\nОТВЕТ: Б\n\n"
              "Самая длинная река Европы?\nА) Волга\nБ) Дунай\nОТВЕТ: А\n");
    Window w;
    w.Open(source);
    w.WaitForCheck();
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

  // A file another program changed is read again by itself and the window
  // says so; edits not saved are kept unless the teacher lets them go.
  void aFileChangedOnDiskIsReadAgainWithoutLosingEdits() {
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("lesson.gift"));
    WriteFile(source, "А? {=да ~нет}\n");
    Window w;
    w.Open(source);
    w.WaitForCheck();
    WriteFile(source, "А? {=да ~нет}\n\nБ? {~да =нет}\n");
    w.window.CheckDisk();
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
      QCOMPARE(w.window.OpenedKind(), TeacherWindow::Kind::Key);
      QCOMPARE(w.window.windowTitle(), QStringLiteral("Учитель — geography.key"));
    }
    Window again;
    QMenu* recent = again.window.recentButton->menu();
    QVERIFY(!recent->actions().isEmpty());
    QCOMPARE(recent->actions().front()->text(), key);
    recent->actions().front()->trigger();
    QCOMPARE(again.window.OpenedKind(), TeacherWindow::Kind::Key);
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
  void theResultsPageShowsFiltersAndSortsTheRuns() {
    QTemporaryDir folder;
    const QString journal = CopyOfSampleJournal(folder);
    Window w;
    quiz::teacher::ResultsPage& page = *w.window.resultsPage;
    w.window.tabs->setCurrentWidget(&page);
    page.OpenFolder(journal);
    page.FinishReading();
    QAbstractItemModel* model = page.runsView->model();
    QStringList headings;
    for (int column = 0; column < model->columnCount(); ++column) {
      headings.push_back(model->headerData(column, Qt::Horizontal).toString());
    }
    QCOMPARE(headings, (QStringList{"Дата", "Ученик", "Компьютер", "Программа", "Тест", "Задано", "Верно", "Балл",
                                    "Оценка", "Время", "Закончен"}));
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
    std::ofstream(file.toStdString(), std::ios::app) << first << "\n{torn\n";
    QTRY_COMPARE(ReadTable(page.runsView).size(), 25);
    QVERIFY2(NameOf(page.problemsLabel).startsWith(QStringLiteral("1 строка журнала не учтена")),
             qPrintable(NameOf(page.problemsLabel)));
    // A file's name is shown as it is, never as markup.
    WriteFile(QDir(journal).filePath(QStringLiteral("<img src=x>-u.jsonl")), "{torn\n");
    QTRY_VERIFY(NameOf(page.problemsLabel).contains(QStringLiteral("<img src=x>-u.jsonl:1:")));
    QCOMPARE(page.problemsLabel->textFormat(), Qt::PlainText);
  }

  // Tab reaches every control of the page, in the order it is read: top to
  // bottom, left to right, and round to the first again.
  void tabReachesEveryControlOfTheResultsPageInReadingOrder() {
    QTemporaryDir folder;
    const QString journal = CopyOfSampleJournal(folder);
    Window w;
    quiz::teacher::ResultsPage& page = *w.window.resultsPage;
    w.window.tabs->setCurrentWidget(&page);
    page.OpenFolder(journal);
    page.FinishReading();
    QVERIFY(page.problemsLabel->isHidden());  // nothing to say, so no stop for Tab
    WriteFile(QDir(journal).filePath(QStringLiteral("torn-u.jsonl")), "{torn\n");
    page.Refresh();
    page.FinishReading();
    QVERIFY(!NameOf(page.problemsLabel).isEmpty());
    const QList<QWidget*> expected = {page.folderField,   page.chooseFolderButton, page.testFilter,
                                      page.sinceField,    page.untilField,         page.studentField,
                                      page.runsView,      page.problemsLabel,      page.answersView,
                                      page.questionsView, page.gradesLabel,        page.saveReportButton};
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
    QTemporaryDir folder;
    const QString journal = CopyOfSampleJournal(folder);
    Window w;
    quiz::teacher::ResultsPage& page = *w.window.resultsPage;
    page.OpenFolder(journal);
    page.FinishReading();
    TypeText(page.sinceField, QStringLiteral("22.12.2026"));
    const QString saved = folder.filePath(QStringLiteral("отчёт.csv"));
    w.dialogs.answers.push_back(saved);
    QTest::mouseClick(page.saveReportButton, Qt::LeftButton);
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

  // A report refused says why, in the words quiztool uses, and writes nothing.
  void aRefusedReportSaysWhyAndWritesNothing() {
    QTemporaryDir folder;
    const QString journal = CopyOfSampleJournal(folder);
    Window w;
    quiz::teacher::ResultsPage& page = *w.window.resultsPage;
    page.OpenFolder(journal);
    page.FinishReading();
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
      QCOMPARE(w.dialogs.errors.size(), 1);
      QCOMPARE(w.dialogs.errors[0], QStringLiteral("Отчёт не сохранён.\n") + c.file + QStringLiteral(": ") + c.reason);
      QVERIFY(!QFileInfo::exists(c.file));
    }
  }
};

QTEST_MAIN(TeacherWindowTest)
#include "teacher_window_test.moc"
