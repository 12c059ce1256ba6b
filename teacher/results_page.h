// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The page "Результаты": the runs of a class from its journal folder, as
// `quiztool results` reports them, filtered, sorted, per question and per
// grade, kept up to date while the class works; the report saved by the
// request the tool makes. Reading and checking are the journal library's,
// reporting the report library's; the page only shows them.

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "journal/journal_follower.h"
#include "report/report_request.h"
#include "teacher/rows_model.h"
#include "teacher/runs_model.h"
#include "teacher/teacher_dialogs.h"

namespace quiz::teacher {

class ResultsPage : public QWidget {
 public:
  // How a look at the journal is taken; a test puts one that hangs in its place.
  using Look = std::function<journal::JournalsRead(journal::JournalFollower&)>;
  // How a report is made; a test puts one that hangs in its place.
  using MakeReport = std::function<report::ReportOutcome(const report::ReportRequest&)>;

  ResultsPage(TeacherDialogs& dialogs, QWidget* parent = nullptr);
  ~ResultsPage() override;

  // Reads the journal folder anew from its start.
  void OpenFolder(const QString& folder);
  // Takes in what was appended since the last look.
  void Refresh();
  void SaveReport();
  // How often the page looks for new records.
  void SetRefreshInterval(int milliseconds) { refresh_.setInterval(milliseconds); }
  void SetLook(Look look) { look_ = std::move(look); }
  void SetMakeReport(MakeReport make) { makeReport_ = std::move(make); }
  bool Reading() const { return reading_; }
  bool Saving() const { return saving_; }
  // Waits for the read or the save in progress and takes its result in,
  // for the tests and the pictures; the window itself never waits.
  void FinishReading();
  void FinishSaving();

  QLineEdit* folderField;
  QPushButton* chooseFolderButton;
  // Where the tests are, as quiztool's --tests: the questions' texts are
  // found there by their key's file name.
  QLineEdit* testsField;
  QPushButton* chooseTestsButton;
  QComboBox* testFilter;
  QLineEdit* sinceField;
  QLineEdit* untilField;
  QLineEdit* studentField;
  QTableView* runsView;
  QLabel* readingLabel;
  QLabel* problemsLabel;
  QPlainTextEdit* answersView;
  QTableView* questionsView;
  QLabel* gradesLabel;
  QPushButton* saveReportButton;
  RunsModel* runs;

 private:
  void CreateFilterFields();
  void CreateRunsTable();
  void CreateReadingLabels();
  void CreateAnswersAndQuestions();
  void LayOutFilters(QBoxLayout* page);
  QWidget* LayOutLower();
  void LayOut();
  void ConnectCommands();
  report::ReportRequest RequestFor(const QString& file) const;
  void Saved(const report::ReportOutcome& outcome);
  void ChooseFolder();
  void ChooseTestsFolder();
  void TakeTestsFolder(const QString& folder);
  std::vector<std::filesystem::path> TextFoldersOf(const QString& key) const;
  QString ReportOffered() const;
  void SizeRunsColumns();
  void ApplyFilter();
  void ShowRun(const QModelIndex& index);
  void UpdateTests();
  void UpdateStatistics();
  struct Mailbox;
  void StartLook();
  void Delivered(int generation, journal::JournalsRead read);
  void TakeIn(journal::JournalsRead read);
  void ShowProblems();

  TeacherDialogs& dialogs_;
  // Shared with the thread of a read, which may outlive the page on a hung share.
  std::shared_ptr<journal::JournalFollower> follower_;
  std::shared_ptr<Mailbox> mailbox_;
  Look look_;
  MakeReport makeReport_;
  int generation_ = 0;  // of the folder opened last: a read of an earlier one is dropped
  bool reading_ = false;
  bool saving_ = false;  // one save at a time: a press while one is under way does nothing
  std::vector<journal::DamagedLine> damaged_;
  std::vector<journal::Unreadable> unreadable_;
  RowsModel* questionStats_;
  QTimer refresh_;
};

}  // namespace quiz::teacher
