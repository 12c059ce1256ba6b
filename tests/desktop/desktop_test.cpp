// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of what both windows share: the Windows-1251 codec, paths as text,
// the settings files' values and the checked printing of --help.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "desktop/console_text.h"
#include "desktop/settings_values.h"
#include "desktop/text_codec.h"
#include "engine/windows1251.h"

namespace {

// Writes `text` to `path`, making its folders; false when it could not.
bool WriteFile(const QString& path, const QByteArray& text) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
}

// The settings folders, the user's and the system's, as each system names
// them: XDG's on Linux, %APPDATA% and %PROGRAMDATA% on Windows, set there
// in UTF-16, since a narrow value is of the ANSI code page.
#ifdef _WIN32
void SetVariable(const wchar_t* name, const QString& value) { ::_wputenv_s(name, value.toStdWString().c_str()); }

void UseSettingsFolders(const QString& user, const QString& system) {
  SetVariable(L"APPDATA", user);
  SetVariable(L"PROGRAMDATA", system);
}

void ForgetSettingsFolders() {
  SetVariable(L"APPDATA", QString());
  SetVariable(L"PROGRAMDATA", QString());
}
#else
void UseSettingsFolders(const QString& user, const QString& system) {
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(user));
  qputenv("XDG_CONFIG_DIRS", QFile::encodeName(system));
}

void ForgetSettingsFolders() {
  qunsetenv("XDG_CONFIG_HOME");
  qunsetenv("XDG_CONFIG_DIRS");
}
#endif

// A file of any name opened for writing bytes as C's streams are: by its
// UTF-16 name on Windows, where a narrow name is of the ANSI code page.
std::FILE* OpenToWrite(const QString& path) {
#ifdef _WIN32
  return ::_wfopen(path.toStdWString().c_str(), L"wb");
#else
  return std::fopen(QFile::encodeName(path).constData(), "wb");
#endif
}

}  // namespace

class DesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void textCodecRoundTripsEveryByte() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    QCOMPARE(quiz::desktop::ToWindows1251(quiz::desktop::FromWindows1251(bytes)), bytes);
    QCOMPARE(quiz::desktop::FromWindows1251("\xC0\xFF\xA8\xB9"), QStringLiteral("АяЁ№"));
    // Short lines share a block, their ends line separators.
    QCOMPARE(quiz::desktop::MemoTextFromBytes("a\r\nb\rc\nd").text, QStringLiteral("a\u2028b\u2028c\u2028d"));
    QCOMPARE(quiz::desktop::MemoBytesFromText(QStringLiteral("a\nb")), std::string("a\r\nb"));
  }

  // Each byte becomes the character of the engine's table, one for one, so
  // that the windows show what the engine and the test files mean.
  void everyByteDecodesAsTheEngineReadsIt() {
    for (int b = 0; b < 256; ++b) {
      const QString text = quiz::desktop::FromWindows1251(std::string(1, static_cast<char>(b)));
      QCOMPARE(text.size(), qsizetype{1});
      QCOMPARE(static_cast<char32_t>(text.front().unicode()),
               quiz::windows1251::ToUnicode(static_cast<unsigned char>(b)));
    }
  }

  // A character the code page lacks is one "?", a pair of surrogates too.
  void charactersBeyondTheCodePageBecomeOneQuestionMark() {
    QCOMPARE(quiz::desktop::ToWindows1251(QStringLiteral("a\u4E2Db")), std::string("a?b"));
    QCOMPARE(quiz::desktop::ToWindows1251(QStringLiteral("a\U0001F600b")), std::string("a?b"));
    QCOMPARE(quiz::desktop::MemoBytesFromText(QStringLiteral("\U0001F600\n\u00E9")), std::string("?\r\n?"));
  }

  // A file with a Cyrillic name made through the standard library's path is
  // the one the toolkit finds under the text, and the other way round.
  void pathsWithCyrillicNamesNameTheSameFile() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString text = folder.path() + QStringLiteral("/Тесты 7 «Б»/география Ёё.key");
    const std::filesystem::path path = quiz::desktop::PathFromText(text);
    QCOMPARE(quiz::desktop::TextFromPath(path), text);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "key";
    QVERIFY(QFileInfo::exists(text));
    QCOMPARE(QFileInfo(text).size(), qint64{3});

    const QString made = folder.path() + QStringLiteral("/Журнал класса/прогон.json");
    QVERIFY(WriteFile(made, "{}"));
    QVERIFY(std::filesystem::is_regular_file(quiz::desktop::PathFromText(made)));
    QCOMPARE(quiz::desktop::TextFromPath(quiz::desktop::PathFromText(made).parent_path().filename()),
             QStringLiteral("Журнал класса"));
  }

  // A value is the first file's that has it, the user's before the system's,
  // in folders with Cyrillic names as well; a value no file has is the default.
  void aSettingIsTheFirstFilesThatHasIt() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString root = folder.path();
    const QString user = root + QStringLiteral("/пользователь");
    const QString system = root + QStringLiteral("/система");
    const QString file = QStringLiteral("/training-exam/training-exam.conf");
    QVERIFY(WriteFile(system + file, "[journal]\nfolder=/srv/класс\naskName=true\n"));
    QVERIFY(WriteFile(user + file, "[journal]\naskName=false\n"));
    UseSettingsFolders(user, system);
    QStringList files = quiz::desktop::SettingsFilePaths();
    for (QString& path : files) path = QDir::fromNativeSeparators(path);  // Windows's are mixed
    QCOMPARE(files, (QStringList{user + file, system + file}));
    QCOMPARE(quiz::desktop::SettingValue(QStringLiteral("journal/askName")).toBool(), false);
    QCOMPARE(quiz::desktop::SettingValue(QStringLiteral("journal/folder")).toString(), QStringLiteral("/srv/класс"));
    QCOMPARE(quiz::desktop::SettingValue(QStringLiteral("tests/folder"), QStringLiteral("нет")).toString(),
             QStringLiteral("нет"));
    ForgetSettingsFolders();
  }

  // A folder reads as the lab typed it, Windows-style in Notepad, and as the
  // toolkit wrote it, backslashes doubled; a plain or quoted one as before.
  void aFolderSettingReadsAsTypedAndAsTheToolkitWroteIt_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("folder");
    QTest::newRow("a share typed") << QByteArray(R"(folder=\\server\share\journal)")
                                   << QStringLiteral(R"(\\server\share\journal)");
    QTest::newRow("a tab's escape typed")
        << QByteArray(R"(folder=\\server\tests)") << QStringLiteral(R"(\\server\tests)");
    QTest::newRow("a drive, Cyrillic") << QByteArray(R"(folder = C:\Тесты\9 класс)")
                                       << QStringLiteral(R"(C:\Тесты\9 класс)");
    QTest::newRow("quoted, with a comma")
        << QByteArray(R"(folder="\\server\share\5, 6 классы")") << QStringLiteral(R"(\\server\share\5, 6 классы)");
    QTest::newRow("written by the toolkit")
        << QByteArray(R"(folder=\\\\server\\share\\journal)") << QStringLiteral(R"(\\server\share\journal)");
    QTest::newRow("forward slashes") << QByteArray("folder=//server/share/journal")
                                     << QStringLiteral("//server/share/journal");
    QTest::newRow("Linux") << QByteArray("folder=/mnt/школа/журнал") << QStringLiteral("/mnt/школа/журнал");
    QTest::newRow("another section's") << QByteArray("[tests]\nfolder=C:\\tests") << QString();
  }
  void aFolderSettingReadsAsTypedAndAsTheToolkitWroteIt() {
    QFETCH(QByteArray, line);
    QFETCH(QString, folder);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString file = root.path() + QStringLiteral("/система/training-exam/training-exam.conf");
    QVERIFY(WriteFile(file, "[journal]\naskName=true\n" + line + "\n"));
    UseSettingsFolders(root.path() + QStringLiteral("/пользователь"), root.path() + QStringLiteral("/система"));
    QCOMPARE(quiz::desktop::SettingFolder(QStringLiteral("journal/folder")), folder);
    QCOMPARE(quiz::desktop::SettingValue(QStringLiteral("journal/askName")).toBool(), true);
    ForgetSettingsFolders();
  }

  // What the teacher's window saves through the toolkit reads back whole.
  void aFolderTheToolkitSavedReadsBack() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    UseSettingsFolders(root.path(), root.path() + QStringLiteral("/нет"));
    for (const QString& folder : {QStringLiteral(R"(\\server\share\журнал "5")"), QStringLiteral("C:\\a\\")}) {
      QSettings(quiz::desktop::SettingsFilePaths().front(), QSettings::IniFormat)
          .setValue(QStringLiteral("teacher/journalFolder"), folder);
      QCOMPARE(quiz::desktop::SettingFolder(QStringLiteral("teacher/journalFolder")), folder);
    }
    ForgetSettingsFolders();
  }

  // --help and --version fail when their output was not taken whole.
  void printedTextIsCheckedAsItIsWritten() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("вывод.txt"));
    std::FILE* file = OpenToWrite(path);
    QVERIFY(file != nullptr);
    QVERIFY(quiz::desktop::PrintText(file, QStringLiteral("Использование: training\n")));
    QCOMPARE(std::fclose(file), 0);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(written.readAll()), QStringLiteral("Использование: training\n"));

    // Windows has no device whose every write fails.
#ifndef _WIN32
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) QSKIP("this system has no /dev/full to write to");
    QVERIFY(!quiz::desktop::PrintText(full, QStringLiteral("training 1.0.0\n")));
    std::fclose(full);
#endif
  }
};

QTEST_GUILESS_MAIN(DesktopTest)
#include "desktop_test.moc"
