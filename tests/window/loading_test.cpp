// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests of loading and saving a test: the open dialog, its Russian
// and its columns, loads that fail or are cancelled and what they leave, a
// test opened at start, and the hidden commands that write a test.

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include "desktop/student_look.h"
#include "files/whole_file_writer.h"
#ifndef _WIN32
#include "tests/support/child_process.h"
#endif
#include "tests/support/window_driver.h"
#include "tests/window/window_test_helpers.h"
#include "window/dialogs.h"

using quiz::testing::IndexOf;
using quiz::testing::kSampleAnswers;
using quiz::testing::kSampleKey;
using quiz::testing::Press;
using quiz::testing::Window;
using quiz::window::TForm1;

namespace {

// A run of the sample's first three questions, one answered: what a failed
// load must leave as it was.
void AnswerTheFirstOfThree(Window& window) {
  window.Load(kSampleKey);
  window.Start(QStringLiteral("1-3"));
  window.Answer(kSampleAnswers[0]);
}

// Stops a save of `files` dead as it is about to rename its first file, as
// a program killed there would; false when it was not stopped. On Linux a
// child doing the save is killed there. Windows has no fork: there the
// hook throws what the writer never catches, so none of its cleanup runs.
bool SaveKilledBetweenItsRenames(std::span<const quiz::files::FileToWrite> files) {
#ifdef _WIN32
  quiz::files::SetSaveStepHookForTesting([](std::string_view step) -> int {
    if (step == "renaming 1") throw std::runtime_error("killed");
    return 0;
  });
  bool killed = false;
  try {
    quiz::files::WriteFilesWhole(files);
  } catch (const std::runtime_error& stop) {
    killed = std::string_view(stop.what()) == "killed";
  }
  quiz::files::SetSaveStepHookForTesting(nullptr);
  return killed;
#else
  return quiz::testing::RunInChild({},
                                   [&files] {
                                     quiz::files::SetSaveStepHookForTesting([](std::string_view step) {
                                       if (step == "renaming 1") ::kill(::getpid(), SIGKILL);
                                       return 0;
                                     });
                                     quiz::files::WriteFilesWhole(files);
                                     return std::string("not killed");
                                   })
      .killed;
#endif
}

}  // namespace

class WindowLoadingTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { quiz::desktop::SubstituteDesignFonts(); }

  // The open dialog lists tests first, and opens where the lab keeps them
  // when that is set, else where the last test came from, else in the
  // current folder.
  void theOpenDialogListsTestsWhereTheyAreKept() {
    QFileDialog dialog;
    QTemporaryDir tests;
    quiz::window::SetUpFileDialog(dialog, quiz::window::FileDialogKind::Open, {tests.path(), QString()});
    QCOMPARE(dialog.nameFilters(), (QStringList{QStringLiteral("Тесты (*.key)"), QStringLiteral("Все файлы (*)")}));
    QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("Тесты (*.key)"));
    QCOMPARE(QDir(dialog.directory()).canonicalPath(), QDir(tests.path()).canonicalPath());
    QFileDialog save;
    quiz::window::SetUpFileDialog(save, quiz::window::FileDialogKind::Save, {tests.path(), QString()});
    QCOMPARE(save.nameFilters().size(), 1);  // the save dialog keeps offering every file

    Window window(QStringLiteral("training"));
    TForm1& form = window.form;
    const QString examples = QFileInfo(kSampleKey).absolutePath();
    using Start = quiz::window::FileDialogStart;
    window.Load(std::nullopt);
    QCOMPARE(window.dialogs.asked.back().second, (Start{QDir::currentPath(), QString()}));
    window.Load(kSampleKey);
    window.Load(std::nullopt);
    QCOMPARE(window.dialogs.asked.back().second, (Start{examples, kSampleKey}));
    form.OpenDialog1.SetTestsFolder(tests.path());
    window.Load(std::nullopt);
    QCOMPARE(window.dialogs.asked.back().second, (Start{QDir::cleanPath(tests.path()), QString()}));
    form.OpenDialog1.SetTestsFolder(examples);
    window.Load(std::nullopt);
    QCOMPARE(window.dialogs.asked.back().second, (Start{examples, kSampleKey}));
    form.OpenDialog1.SetTestsFolder(tests.filePath(QStringLiteral("not-mounted")));
    window.Load(std::nullopt);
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
    const QString key = folder.filePath(QStringLiteral("копия.key"));
    QVERIFY(QFile::copy(kSampleKey, key));
    const std::filesystem::path folderBefore = window.form.FileFolder();
    window.Load(key);
    QCOMPARE(window.dialogs.errors.size(), std::size_t{2});
    // The relative name as the system writes it: "obj\" on Windows.
    QCOMPARE(window.dialogs.errors[1].second,
             QDir::toNativeSeparators(QStringLiteral("Cannot open file obj/копия.key.otv.")));
    // A test is loaded whole or not at all: the window stays as at start.
    QVERIFY(!window.form.Edit2->isVisible());
    QCOMPARE(window.form.State().tab.ColumnCount(), 5);
    QCOMPARE(window.form.FileFolder(), folderBefore);
    QCOMPARE(QApplication::focusWidget(), window.form.Button5);
  }

  // A key whose text is missing leaves the test, the run and the window as
  // they were, whatever pressed the button; the focus goes back to it.
  void aFailedLoadKeepsThePreviousTestAndRun() {
    Window window(QStringLiteral("exam"));
    TForm1& form = window.form;
    AnswerTheFirstOfThree(window);
    const std::string text = form.State().QuestionText;
    const std::string memo = form.Text(quiz::TextBox::Memo1);
    QTemporaryDir folder;
    const QString key = folder.filePath(QStringLiteral("другой.key"));
    QVERIFY(QFile::copy(QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.key"), key));

    const auto unchanged = [&] {
      QCOMPARE(form.State().QuestionText.str(), text);
      QCOMPARE(form.Text(quiz::TextBox::Memo1), memo);
      QCOMPARE(form.State().tab.ColumnCount(), 13);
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

    window.dialogs.answers.push_back(key);  // by the keyboard
    form.Edit2->setFocus();
    form.Button5->setFocus();
    Press(Qt::Key_Return);
    QCOMPARE(window.dialogs.errors.size(), std::size_t{2});
    unchanged();

    window.dialogs.answers.push_back(key);  // by a screen reader's action
    form.Ra1->setFocus();
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(form.Button5);
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(window.dialogs.errors.size(), std::size_t{3});  // the press is animated
    unchanged();

    // The run goes on against the key it started with.
    window.Answer(kSampleAnswers[1]);
    window.Answer(kSampleAnswers[2]);
    QCOMPARE(form.Label2->text(), QStringLiteral("Из  3 вопросов правильно   3"));
  }

  // A test whose last save was killed between its renames may pair a new
  // key with an old text: the load is refused, naming the tool that tells
  // more, and leaves the test and the run as any failed load does.
  void aTestWhoseSaveWasInterruptedIsNotLoaded() {
    Window window(QStringLiteral("exam"));
    TForm1& form = window.form;
    AnswerTheFirstOfThree(window);
    const std::string text = form.State().QuestionText;
    QTemporaryDir folder;
    const std::filesystem::path key = folder.filePath(QStringLiteral("t.key")).toStdString();
    std::filesystem::create_directory(key.parent_path() / "obj");
    std::filesystem::copy_file(QUIZ_EXAMPLES_DIR "/geography.key", key);
    std::filesystem::copy_file(QUIZ_EXAMPLES_DIR "/obj/geography.key.otv", key.parent_path() / "obj/t.key.otv");
    const std::string newKey(256, '\1');
    const quiz::files::FileToWrite files[] = {
        {.target = key, .bytes = newKey, .createErrorName = {}},
        {.target = key.parent_path() / "obj/t.key.otv", .bytes = "new text", .createErrorName = {}}};
    QVERIFY(SaveKilledBetweenItsRenames(files));

    window.Load(QString::fromStdString(key.string()));
    QCOMPARE(window.dialogs.errors.size(), std::size_t{1});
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

  void cancellingTheOpenDialogRevealsTheControlsAndReadsNothing() {
    Window window(QStringLiteral("training"));
    window.Load(kSampleKey);
    const std::string questions = window.form.State().QuestionText;
    window.Load(std::nullopt);
    QVERIFY(window.dialogs.errors.empty());
    QCOMPARE(window.form.State().QuestionText.str(), questions);
    QVERIFY(window.form.Button3->isVisible());
    // A run in progress goes on: cancelling loads nothing, so ends nothing.
    window.Start(QStringLiteral("1-2"));
    window.Load(std::nullopt);
    QCOMPARE(window.form.State().EntryLimit, 3);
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
    QCOMPARE(window.dialogs.errors.back().second, QStringLiteral("' ' is not a valid integer value."));
    QVERIFY(window.dialogs.asked.empty());

    form.Edit1->setText(QStringLiteral("2"));
    form.Button8->click();
    QCOMPARE(form.State().tab.ColumnCount(), 3);
    QCOMPARE(form.tab->CellText(2, 0), QStringLiteral("2"));
    form.tab->model()->setData(IndexOf(form.tab, 1, 1), QStringLiteral("в"));
    form.tab->model()->setData(IndexOf(form.tab, 2, 1), QStringLiteral("а"));
    form.Memo1->setPlainText(QStringLiteral("Вопрос№1\nВопрос№2\nВопрос№0"));

    window.dialogs.answers.push_back(std::nullopt);  // cancelled: nothing is written
    form.Button4->click();
    QVERIFY(QDir(folder.path()).isEmpty());

    window.dialogs.answers.push_back(key);
    form.Button4->click();
    QCOMPARE(window.dialogs.errors.size(), std::size_t{1});
    QFile keyFile(key);
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    const QByteArray records = keyFile.readAll();
    QCOMPARE(records.size(), 512);
    QCOMPARE(records.mid(0, 2), QByteArray("\x01\xE2"));
    QCOMPARE(records.mid(256, 2), QByteArray("\x01\xE0"));
    QFile textFile(folder.filePath(QStringLiteral("new.key.otv")));
    QVERIFY(textFile.open(QIODevice::ReadOnly));
    QCOMPARE(textFile.readAll(), QByteArray("\xC2\xEE\xEF\xF0\xEE\xF1\xB9"
                                            "1\r\n"
                                            "\xC2\xEE\xEF\xF0\xEE\xF1\xB9"
                                            "2\r\n"
                                            "\xC2\xEE\xEF\xF0\xEE\xF1\xB9"
                                            "0"));
  }

  void fileDialogsSpeakRussianAndShowTheirColumns() {
    QVERIFY(quiz::desktop::InstallRussianTranslation(*QCoreApplication::instance()));
    QFileDialog dialog;
    quiz::window::SetUpFileDialog(dialog, quiz::window::FileDialogKind::Open,
                                  {QFileInfo(kSampleKey).absolutePath(), kSampleKey});
    QCOMPARE(dialog.labelText(QFileDialog::LookIn), QStringLiteral("Перейти к:"));
    QVERIFY(dialog.labelText(QFileDialog::FileName).contains(QStringLiteral("Имя файла:")));
    QVERIFY(dialog.labelText(QFileDialog::Reject).contains(QStringLiteral("Отмена")));
    QVERIFY(dialog.width() >= 780);
  }

  // A test named on the command line loads as the open dialog's choice does.
  void aTestOpenedAtStartIsLoadedAsFromTheDialog() {
    Window window(QStringLiteral("exam"));
    TForm1& form = window.form;
    form.OpenTestFile(kSampleKey);
    QVERIFY(window.dialogs.errors.empty());
    QCOMPARE(form.State().tab.ColumnCount(), 13);
    QVERIFY(form.Edit2->isVisible() && form.Button3->isVisible() && form.Ra1->isVisible());
    QCOMPARE(QApplication::focusWidget(), form.Edit2);
    window.Start(QStringLiteral("1-12"));
    QCOMPARE(form.Label1->text(), QStringLiteral("Вопрос№1"));
    window.Click(form.Button5);  // the dialog then offers the same file
    QCOMPARE(window.dialogs.asked.back().second.file, kSampleKey);

    Window missing(QStringLiteral("training"));
    missing.form.OpenTestFile(QStringLiteral(QUIZ_EXAMPLES_DIR "/no-such.key"));
    QCOMPARE(missing.dialogs.errors.size(), std::size_t{1});
    QCOMPARE(missing.dialogs.errors[0].second, QStringLiteral("File not found."));
    QVERIFY(!missing.form.Edit2->isVisible());
  }
};

QTEST_MAIN(WindowLoadingTest)
#include "loading_test.moc"
