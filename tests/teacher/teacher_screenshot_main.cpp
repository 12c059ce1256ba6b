// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the teacher's window for README (tools/screenshots.sh): the
// page "Тест" on a source with a mistake, a question chosen, and the page
// "Результаты" over the sample class's journal with the test chosen and the
// sample's folder as the tests' folder; the sample test opened as a teacher
// would type it; a source of 1,500 lines far down, and the same source
// shown read-only as one too long to edit here; the open dialog over the
// sample's folder.
// Usage: teacher_screenshots test|long|large|key|results|open-dialog OUT.png

#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

#include "desktop/student_look.h"
#include "teacher/open_formats.h"
#include "teacher/results_page.h"
#include "teacher/teacher_window.h"

namespace {

class NoDialogs : public quiz::teacher::TeacherDialogs {
 public:
  std::optional<QString> ChooseFile(const quiz::teacher::FileQuestion&) override { return std::nullopt; }
  // The tests' folder of the results page: the sample test's.
  std::optional<QString> ChooseFolder(const QString&, const QString&) override {
    return QStringLiteral(QUIZ_EXAMPLES_DIR);
  }
  void ShowError(const QString&, const QString&) override {}
  void ShowMessage(const QString&, const QString&) override {}
  bool Confirm(const QString&, const QString&) override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 3) return 2;
  quiz::desktop::SubstituteDesignFonts();
  static_cast<void>(quiz::desktop::InstallRussianTranslation(application));  // the dialogs' own words, as the program's
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
  qputenv("APPDATA", home.filePath(QStringLiteral("config")).toUtf8());  // the same on Windows
  NoDialogs dialogs;
  quiz::teacher::TeacherWindow window(dialogs, [](const QString&, const QStringList&) { return true; });
  window.resize(1200, 780);
  window.show();
  (void)QTest::qWaitForWindowExposed(&window);
  if (QByteArray(argv[1]) == "open-dialog") {
    // The open dialog in the sample's folder, its files named by type as the filters name them.
    quiz::teacher::FormatNamingIconProvider types;
    QFileDialog dialog;
    quiz::teacher::SetUpFileDialog(dialog,
                                   {quiz::teacher::FileChoice::Open, QStringLiteral("Открыть тест или источник"),
                                    QStringLiteral(QUIZ_EXAMPLES_DIR), quiz::teacher::OpenFilters()},
                                   &types);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(900, 500);
    dialog.show();
    (void)QTest::qWaitForWindowExposed(&dialog);
    QTest::qWait(500);
    return dialog.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
  }
  if (QByteArray(argv[1]) == "test") {
    // The sample source with a feedback the test cannot show, which make
    // drops with a warning.
    std::ifstream in(QUIZ_EXAMPLES_DIR "/geography.gift", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    text.insert(text.find("=Волга") + std::string("=Волга").size(), " #Верно!");
    const QString source = home.filePath(QStringLiteral("geography.gift"));
    std::ofstream(source.toStdString(), std::ios::binary) << text;
    window.OpenFile(source);
    window.FinishChecks();
    QTest::qWait(50);
    window.FinishChecks();
    window.problemsView->setCurrentIndex(window.problemsView->model()->index(0, 0));
    window.questionsView->setCurrentIndex(window.questionsView->model()->index(0, 0));
  } else if (QByteArray(argv[1]) == "long" || QByteArray(argv[1]) == "large") {
    // A source of 1,500 lines, its four-digit numbers beside the text, far
    // down; "large" as if it were longer than the window lets a teacher edit.
    if (QByteArray(argv[1]) == "large") window.SetLargestEditable(10'000);
    std::string text;
    for (int i = 1; i <= 750; ++i) text += "Вопрос " + std::to_string(i) + "? {=да ~нет}\n\n";
    const QString source = home.filePath(QStringLiteral("long.gift"));
    std::ofstream(source.toStdString(), std::ios::binary) << text;
    window.OpenFile(source);
    window.FinishChecks();
    window.sourceText->GoToLine(1400);
  } else if (QByteArray(argv[1]) == "key") {
    window.OpenFile(QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.key"));
    window.FinishOpening();
    window.questionsView->setCurrentIndex(window.questionsView->model()->index(0, 0));
  } else {
    window.OpenFile(QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.key"));
    window.FinishOpening();
    window.tabs->setCurrentWidget(window.resultsPage);
    window.resultsPage->chooseTestsButton->click();
    window.resultsPage->OpenFolder(QStringLiteral(QUIZ_EXAMPLES_DIR "/journal"));
    window.resultsPage->FinishReading();
    window.resultsPage->testFilter->setCurrentIndex(1);
    window.resultsPage->runsView->selectRow(3);
  }
  QTest::qWait(100);
  return window.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
