// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests of the results journal as the window keeps it: each run and
// each abandoned one, a close midway, a share that cannot take a record,
// the settings files that set it, and the name asked before a run.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <filesystem>

#include "desktop/settings_values.h"
#include "desktop/student_look.h"
#include "desktop/text_codec.h"
#include "journal/identity.h"
#include "journal/journal_reader.h"
#include "tests/support/window_driver.h"
#include "tests/window/window_test_helpers.h"
#include "window/dialogs.h"
#include "window/program_window.h"
#include "window/settings_files.h"

using quiz::testing::kSampleAnswers;
using quiz::testing::kSampleKey;
using quiz::testing::Window;

namespace {

// This computer's own folder, where records the share refused wait, in
// `folder` rather than the user's: XDG_DATA_HOME on Linux, LOCALAPPDATA on
// Windows.
#ifdef _WIN32
const char* const kLocalFolderVariable = "LOCALAPPDATA";
#else
const char* const kLocalFolderVariable = "XDG_DATA_HOME";
#endif

void UseOwnLocalFolder(const QString& folder) { qputenv(kLocalFolderVariable, QFile::encodeName(folder)); }

void ForgetOwnLocalFolder() { qunsetenv(kLocalFolderVariable); }

// `text` as the settings file of the programs in a settings folder.
void WriteSettingsFile(const QString& configFolder, const QByteArray& text) {
  const QString path = configFolder + QStringLiteral("/training-exam/training-exam.conf");
  QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QVERIFY(file.write(text) == text.size());
}

// The records in the journal's folder after one exam run of the first
// question by `student`, asked for a name, under the settings given.
std::vector<quiz::journal::RunRecord> RecordsOfOneRunBy(const QString& student,
                                                        const quiz::window::JournalSettings& journal) {
  std::filesystem::create_directories(*journal.sharedFolder);
  {
    Window window(QStringLiteral("exam"));
    window.form.SetJournal(journal);
    window.dialogs.names.push_back(student);
    window.Load(kSampleKey);
    window.Start(QStringLiteral("1"));
    window.Answer(kSampleAnswers[0]);
    if (!window.form.WaitForJournal(std::chrono::seconds(5))) return {};
  }
  const std::filesystem::path paths[] = {*journal.sharedFolder};
  return quiz::journal::ReadJournals(paths).records;
}

}  // namespace

class WindowJournalTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { quiz::desktop::SubstituteDesignFonts(); }

  // The journal of whole runs in both programs: every field of each record
  // as the run went, read back from the journal file.
  void theJournalKeepsEachRunAndEachAbandonedOne() {
    QTemporaryDir folder;
    const std::filesystem::path shared = quiz::desktop::PathFromText(folder.path()) / "class";
    std::filesystem::create_directories(shared);
    UseOwnLocalFolder(folder.path() + QStringLiteral("/local"));
    for (const QString& program : {QStringLiteral("exam"), QStringLiteral("training")}) {
      const bool exam = program == QLatin1String("exam");
      Window window(program);
      window.form.SetJournal({shared, true, "1.0.0"});
      window.dialogs.names.push_back(QStringLiteral("Иванов Пётр"));
      window.Load(kSampleKey);
      window.Start(QStringLiteral("1-3"));
      window.Answer(kSampleAnswers[0]);
      window.Answer(QChar(u'а') == kSampleAnswers[1] ? QChar(u'б') : QChar(u'а'));  // wrong
      if (!exam) window.Answer(kSampleAnswers[1]);
      window.Answer(QChar());  // no option: no answer
      window.Answer(kSampleAnswers[2]);
      window.Start(QStringLiteral("4-5"));  // a second run, left after one answer
      window.Answer(kSampleAnswers[3]);
      window.Start(QStringLiteral("1"));  // abandons it
      QVERIFY(window.form.WaitForJournal(std::chrono::seconds(5)));
      // Asked at each run that started, offering the name typed last.
      QCOMPARE(window.dialogs.namesOffered,
               (std::vector<QString>{QString(), QStringLiteral("Иванов Пётр"), QStringLiteral("Иванов Пётр")}));

      const std::filesystem::path paths[] = {shared};
      const quiz::journal::JournalsRead read = quiz::journal::ReadJournals(paths);
      QVERIFY(read.damaged.empty());
      std::vector<quiz::journal::RunRecord> mine;
      for (const auto& record : read.records) {
        if (record.program == program.toStdString()) mine.push_back(record);
      }
      QCOMPARE(mine.size(), std::size_t{2});
      // Each record is delivered by a process of its own, so the share may
      // get them in either order: the whole run's questions come first.
      std::sort(mine.begin(), mine.end(), [](const auto& a, const auto& b) { return a.questions < b.questions; });
      const quiz::journal::RunRecord& run = mine[0];
      QCOMPARE(run.student, std::optional<std::string>("Иванов Пётр"));
      QCOMPARE(run.user, quiz::journal::LoginName());
      QCOMPARE(run.host, quiz::journal::HostName());
      QCOMPARE(QString::fromStdString(run.test), QFileInfo(kSampleKey).absoluteFilePath());
      QCOMPARE(run.testId.size(), std::size_t{64});
      QCOMPARE(run.questions, (std::vector<std::int32_t>{1, 2, 3}));
      QCOMPARE(run.asked, 3);
      QCOMPARE(run.right, (std::vector<bool>{true, false, true}));
      QCOMPARE(run.rightCount, 2);
      QVERIFY(run.finished);
      QCOMPARE(run.version, std::string("1.0.0"));
      QCOMPARE(run.time.size(), std::size_t{25});
      if (exam) {
        QVERIFY(run.score && std::abs(*run.score - 200.0 / 3) < 1e-9);
        QCOMPARE(run.grade, std::optional<std::int32_t>(3));
        QVERIFY(!run.attempts);
      } else {
        QCOMPARE(run.attempts, std::optional<std::vector<std::int32_t>>(std::vector<std::int32_t>{1, 2, 1}));
        QVERIFY(!run.grade);
        QCOMPARE(run.answers[1], QString(kSampleAnswers[1]).toStdString());  // the letter that was finally right
      }
      const quiz::journal::RunRecord& abandoned = mine[1];
      QVERIFY(!abandoned.finished);
      QCOMPARE(abandoned.asked, 1);
      QCOMPARE(abandoned.questions, (std::vector<std::int32_t>{4, 5}));
      QVERIFY(!abandoned.grade);
    }
    ForgetOwnLocalFolder();
  }

  // Closing the window midway keeps the answers given, as a run not finished.
  void closingTheWindowMidwayRecordsTheRun() {
    QTemporaryDir folder;
    const std::filesystem::path shared = quiz::desktop::PathFromText(folder.path());
    UseOwnLocalFolder(folder.path() + QStringLiteral("/local"));
    {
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
    QCOMPARE(records[0].asked, 2);
    QCOMPARE(records[0].rightCount, 2);
    QVERIFY(!records[0].student);
    ForgetOwnLocalFolder();
  }

  // A shared folder that cannot be written: the run ends as ever, the error
  // box says where the record went, and the next run brings it over.
  void aRecordTheShareCannotTakeIsKeptAndBroughtOverLater() {
    QTemporaryDir folder;
    const std::filesystem::path shared = quiz::desktop::PathFromText(folder.path()) / "gone";
    UseOwnLocalFolder(folder.path() + QStringLiteral("/local"));
    Window window(QStringLiteral("exam"));
    window.form.SetJournal({shared, false, "1.0.0"});
    window.Load(kSampleKey);
    window.Start(QStringLiteral("1"));
    window.Answer(kSampleAnswers[0]);
    QCOMPARE(window.form.Label3->text(), QStringLiteral("Оценка 5"));  // the run ended as ever
    QVERIFY(window.form.WaitForJournal(std::chrono::seconds(5)));
    QTRY_COMPARE(window.dialogs.errors.size(), std::size_t{1});
    QVERIFY(window.dialogs.errors[0].second.startsWith(QStringLiteral("Результат не записан в журнал ")));
    QVERIFY(window.dialogs.errors[0].second.endsWith(
        QStringLiteral("он сохранён на этом компьютере и будет дописан позже")));
    std::filesystem::create_directories(shared);  // the share is back
    window.Start(QStringLiteral("2"));
    window.Answer(kSampleAnswers[1]);
    QVERIFY(window.form.WaitForJournal(std::chrono::seconds(5)));
    const std::filesystem::path paths[] = {shared};
    QCOMPARE(quiz::journal::ReadJournals(paths).records.size(), std::size_t{2});
    QCOMPARE(window.dialogs.errors.size(), std::size_t{1});
    ForgetOwnLocalFolder();
  }

#ifndef _WIN32
  // The settings files README.md and the manual pages name, the user's
  // before the system's, set the journal and the tests' folder with no
  // option given; a run then goes to the folder they name. The XDG folders
  // are Linux's; Windows's come next.
  void theSettingsFilesSetTheJournalWithoutAnOption() {
    QTemporaryDir folder;
    const QString root = folder.path();
    const auto write = [&root](const QString& configFolder, const QByteArray& text) {
      WriteSettingsFile(root + u'/' + configFolder, text);
    };
    write(QStringLiteral("system2"), "[journal]\nfolder=" + QFile::encodeName(root) + "/class\naskName=true\n");
    write(QStringLiteral("system1"), "[tests]\nfolder=/srv/tests\n[journal]\naskName=false\n");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/user")));
    qputenv("XDG_CONFIG_DIRS",
            QFile::encodeName(root + QStringLiteral("/system1:relative:") + root + QStringLiteral("/system2")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/local")));
    QCOMPARE(quiz::desktop::SettingsFilePaths(),
             (QStringList{root + QStringLiteral("/user/training-exam/training-exam.conf"),
                          root + QStringLiteral("/system1/training-exam/training-exam.conf"),
                          root + QStringLiteral("/system2/training-exam/training-exam.conf")}));
    quiz::window::JournalSettings journal = quiz::window::JournalSettingsOf(quiz::window::ReadCommandLine({}));
    QCOMPARE(journal.sharedFolder, std::optional(quiz::desktop::PathFromText(root + QStringLiteral("/class"))));
    QVERIFY(!journal.askName);  // the first system folder's file says so
    QCOMPARE(quiz::window::TestsFolderSetting(), QStringLiteral("/srv/tests"));

    write(QStringLiteral("user"), "[journal]\nfolder=" + QFile::encodeName(root) + "/mine\naskName=true\n");
    journal = quiz::window::JournalSettingsOf(quiz::window::ReadCommandLine({}));
    QCOMPARE(journal.sharedFolder, std::optional(quiz::desktop::PathFromText(root + QStringLiteral("/mine"))));
    QVERIFY(journal.askName);
    const quiz::window::JournalSettings given =
        quiz::window::JournalSettingsOf(quiz::window::ReadCommandLine({QStringLiteral("--journal=/given")}));
    QCOMPARE(given.sharedFolder, std::optional(std::filesystem::path("/given")));

    const std::vector<quiz::journal::RunRecord> records = RecordsOfOneRunBy(QStringLiteral("Петрова Анна"), journal);
    QCOMPARE(records.size(), std::size_t{1});
    QCOMPARE(records[0].student, std::optional<std::string>("Петрова Анна"));
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME"}) qunsetenv(variable);
  }
#else
  // Windows's settings files, the user's in %APPDATA% before the computer's
  // in %PROGRAMDATA%, set the journal and the tests' folder with no option
  // given, a folder typed as Windows writes one; a run then goes to the
  // folder they name.
  void theSettingsFilesOfAppDataAndProgramDataSetTheJournal() {
    QTemporaryDir folder;
    const QString root = folder.path();
    const auto write = [&root](const QString& configFolder, const QByteArray& text) {
      WriteSettingsFile(root + u'/' + configFolder, text);
    };
    write(QStringLiteral("programdata"), "[journal]\r\nfolder=" + QFile::encodeName(root) +
                                             "/class\r\naskName=false\r\n"
                                             "[tests]\r\nfolder=\\\\server\\share\\tests\r\n");
    qputenv("APPDATA", QFile::encodeName(root + QStringLiteral("/appdata")));
    qputenv("PROGRAMDATA", QFile::encodeName(root + QStringLiteral("/programdata")));
    qputenv("LOCALAPPDATA", QFile::encodeName(root + QStringLiteral("/local")));
    QStringList files = quiz::desktop::SettingsFilePaths();
    for (QString& file : files) file = QDir::fromNativeSeparators(file);
    QCOMPARE(files, (QStringList{root + QStringLiteral("/appdata/training-exam/training-exam.conf"),
                                 root + QStringLiteral("/programdata/training-exam/training-exam.conf")}));
    quiz::window::JournalSettings journal = quiz::window::JournalSettingsOf(quiz::window::ReadCommandLine({}));
    QCOMPARE(journal.sharedFolder, std::optional(quiz::desktop::PathFromText(root + QStringLiteral("/class"))));
    QVERIFY(!journal.askName);
    QCOMPARE(quiz::window::TestsFolderSetting(), QStringLiteral("\\\\server\\share\\tests"));

    write(QStringLiteral("appdata"), "[journal]\r\nfolder=" + QFile::encodeName(root) + "/mine\r\naskName=true\r\n");
    journal = quiz::window::JournalSettingsOf(quiz::window::ReadCommandLine({}));
    QCOMPARE(journal.sharedFolder, std::optional(quiz::desktop::PathFromText(root + QStringLiteral("/mine"))));
    QVERIFY(journal.askName);
    const std::vector<quiz::journal::RunRecord> records = RecordsOfOneRunBy(QStringLiteral("Петрова Анна"), journal);
    QCOMPARE(records.size(), std::size_t{1});
    QCOMPARE(records[0].student, std::optional<std::string>("Петрова Анна"));
    for (const char* variable : {"APPDATA", "PROGRAMDATA", "LOCALAPPDATA"}) qunsetenv(variable);
  }
#endif

  // README.md and the manual pages name the settings files the programs read.
  void theDocumentsNameTheSettingsFilesRead() {
    const QString file =
        QLatin1String(quiz::window::kSettingsFolderName) + u'/' + QLatin1String(quiz::window::kSettingsFileName);
    for (const char* document : {"README.md", "docs/training.1", "docs/exam.1"}) {
      QFile read(QStringLiteral(QUIZ_EXAMPLES_DIR "/../") + QLatin1String(document));
      QVERIFY2(read.open(QIODevice::ReadOnly), document);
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
    UseOwnLocalFolder(folder.path() + QStringLiteral("/local"));
    const QChar wrong = kSampleAnswers[0] == QChar(u'а') ? QChar(u'б') : QChar(u'а');
    {
      Window window(QStringLiteral("training"));
      window.form.SetJournal({shared, true, "1.0.0"});
      window.dialogs.names = {QStringLiteral("Петров Иван"), QStringLiteral("Сидорова Мария")};
      window.Load(kSampleKey);
      window.Start(QStringLiteral("1-3"));
      window.Answer(wrong);
      window.Answer(wrong);
      window.Start(QStringLiteral("1-2"));  // the next student
      window.Answer(kSampleAnswers[0]);
      window.Answer(kSampleAnswers[1] == QChar(u'г') ? QChar(u'в') : QChar(u'г'));
      window.form.close();  // left on question 2 after a wrong try
      // The close waits only until the record is kept; its delivery goes on.
      QVERIFY(window.form.WaitForJournal(std::chrono::seconds(30)));
      QCOMPARE(window.dialogs.namesOffered, (std::vector<QString>{QString(), QStringLiteral("Петров Иван")}));
    }
    const std::filesystem::path paths[] = {shared};
    std::vector<quiz::journal::RunRecord> records = quiz::journal::ReadJournals(paths).records;
    QCOMPARE(records.size(), std::size_t{2});
    // Delivered by a process each, in either order: the first student first.
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.student < b.student; });
    QCOMPARE(records[0].student, std::optional<std::string>("Петров Иван"));
    QVERIFY(!records[0].finished);
    QCOMPARE(records[0].asked, 0);
    QVERIFY(records[0].answers.empty());
    QCOMPARE(records[0].attempts, std::optional(std::vector<std::int32_t>{2}));
    QCOMPARE(records[1].student, std::optional<std::string>("Сидорова Мария"));
    QCOMPARE(records[1].asked, 1);
    QCOMPARE(records[1].attempts, std::optional(std::vector<std::int32_t>{1, 1}));
    ForgetOwnLocalFolder();
  }

  // The toolkit's name dialog, by keys alone, as a screen reader meets it:
  // the name typed last is offered, Enter keeps it, typing replaces it.
  void theNameDialogTakesANameByKeys() {
    quiz::window::ToolkitDialogs dialogs(nullptr);
    const auto typeIn = [](const QString& typed, QString* label) {
      QTimer::singleShot(0, [typed, label] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog != nullptr);
        if (label != nullptr) {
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
    typeIn(QStringLiteral("Сидоров Илья"), nullptr);
    QCOMPARE(dialogs.AskName(QStringLiteral("Title"), QStringLiteral("Петрова Анна")),
             std::optional<QString>(QStringLiteral("Сидоров Илья")));
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    QCOMPARE(dialogs.AskName(QStringLiteral("Title"), QStringLiteral("Петрова Анна")), std::optional<QString>());
  }
};

QTEST_MAIN(WindowJournalTest)
#include "journal_test.moc"
