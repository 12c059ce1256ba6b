// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The teacher's window: a test written or opened, its problems seen and
// fixed, the pair saved and tried as a student would, on the page "Тест";
// the class's results on the page "Результаты". Every rule of reading,
// checking and writing is a call into the authoring library that quiztool
// calls too; the window only shows what those calls give.
//
// Checks run off the window's thread a short pause after the last key: each
// check carries the number of the edit it checks, and a result whose
// number is not the latest is dropped, so that a slow check of an old text
// never replaces a newer one.

#include <QComboBox>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "authoring/diagnostic.h"
#include "authoring/open_source.h"
#include "authoring/question.h"
#include "authoring/questions_read.h"
#include "authoring/source_text.h"
#include "authoring/test_pair.h"
#include "teacher/line_numbered_editor.h"
#include "teacher/piecewise_text.h"
#include "teacher/results_page.h"
#include "teacher/rows_model.h"
#include "teacher/shown_lines.h"
#include "teacher/teacher_dialogs.h"

namespace quiz::teacher {

// What a check of a text found: the questions read without error (their
// numbers empty for 1, 2, 3...) and every problem `make` would print.
using CheckResult = authoring::QuestionsRead;

// Checks a source's text (UTF-8, LF) as `make` of it into `key` would
// (authoring::CheckAsMake); called off the window's thread.
using Checker =
    std::function<CheckResult(std::string utf8, const std::filesystem::path& source, const std::filesystem::path& key)>;

class TeacherWindow : public QWidget {
 public:
  enum class Kind { None, TextSource, Document, Key };

  TeacherWindow(TeacherDialogs& dialogs, Launcher launcher, QWidget* parent = nullptr);
  ~TeacherWindow() override;

  // Opens a source or a test; false, with the reason shown, when it is not read.
  bool OpenFile(const QString& path);
  // Reads the open file again if another program changed it since it was
  // read or saved here; edits not saved are kept unless the teacher lets go.
  void CheckDisk();
  // How often the file is looked at besides the system's notification,
  // which a network share does not send.
  void SetDiskPollInterval(int milliseconds) { diskPoll_.setInterval(milliseconds); }
  void SetChecker(Checker checker) { checker_ = std::move(checker); }
  // The pause after the last key before a check starts.
  void SetCheckPause(int milliseconds) { checkPause_.setInterval(milliseconds); }
  // A source of more characters than this is shown read-only, with a note
  // to edit it elsewhere: every check of an edit copies the whole text.
  void SetLargestEditable(qsizetype characters) { largestEditable_ = characters; }
  static constexpr qsizetype kLargestEditable = qsizetype{8} << 20;
  // Past this many remarks their rows are two lines high, not measured.
  static constexpr std::size_t kMostRemarksSized = 1000;
  // Called on the thread of each work the window does aside (making,
  // saving, exporting a test) before it begins: the tests hold it there.
  void SetBeforeWorkAside(std::function<void()> hook) { beforeWorkAside_ = std::move(hook); }
  // How much of a text is set into the editor at each turn of the event loop.
  void SetShownPieceLength(qsizetype characters) { pieces_->SetPieceLength(characters); }

  void SaveTest();
  void SaveText();
  void TryAsStudent();
  void Export();
  // "Опубликовать для класса…": the test, saved as it is now, copied into a
  // class's folder for the keeper (authoring/publishing.h).
  void PublishForClass();
  void ChooseAndOpen();

  // Waits for the checks started so far and takes in what they sent.
  void FinishChecks();
  // Waits for the file being read, if any, and until it is shown whole.
  void FinishOpening();

  // What the tests look at.
  Kind OpenedKind() const { return kind_; }
  int ChecksApplied() const { return checksApplied_; }
  std::optional<std::filesystem::path> KeyPath() const { return keyPath_; }

  QTabWidget* tabs;
  QPushButton* openButton;
  LineNumberedEditor* sourceText;
  QComboBox* keyShownAs;  // a test's questions as a document lays them out, or as GIFT
  QLabel* documentNote;
  QTableView* questionsView;
  QTextEdit* studentView;
  QTableView* problemsView;
  QLabel* summary;
  QLabel* statusLine;  // says what happened by itself, in its own text
  QPushButton* saveTestButton;
  QPushButton* saveTextButton;
  QPushButton* tryButton;
  QPushButton* exportButton;
  QPushButton* publishButton;
  ResultsPage* resultsPage;
  QPushButton* recentButton;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildTestPage(QWidget& page);
  void MakeTestViews(QWidget& page);
  void MakeStudentView(QWidget& page);
  void MakeTestButtons(QWidget& page);
  void LayOutTestPage(QWidget& page);
  void OrderTestPageTabs();
  void ConnectActions();
  void UpdateTitle();
  void UpdateRecentFiles();
  bool MayDropEdits();
  void StartCheck();
  void ApplyCheck(int generation, CheckResult result);
  void ShowResult(const CheckResult& result);
  void ShowQuestion(int row);
  void SizeRemarkRows(std::size_t rows);
  void JumpToProblem(const QModelIndex& index);
  std::optional<std::filesystem::path> ChooseKeyPath();
  std::optional<authoring::TestPair> MadeForSave(const std::filesystem::path& key, const QString& refused);
  bool MakeAndSave(const std::filesystem::path& key);
  std::optional<std::vector<authoring::Question>> QuestionsToExport(const QString& refused);
  void ShowRefused(CheckResult shown, const QString& refused);
  void ShowKeyAs(int shownAs);
  void ShowProblemWhole(int row);
  // The text as it is now, as a source's text is read (UTF-8, LF), made
  // when called.
  std::function<std::string()> EditedText() const;
  static std::string Utf8Of(QString raw);
  std::filesystem::path DefaultKeyPath() const;
  void ShowFailure(const QString& title, const authoring::Diagnostic& failure);
  bool Read(const QString& path, bool again);
  struct OpenMailbox;
  struct ReadFile;
  static ReadFile ReadForShowing(const std::filesystem::path& file);
  void Opened(int generation, const std::filesystem::path& file, bool again, ReadFile read);
  void ForgetOpens();
  void TakeOpened(const std::filesystem::path& file, const authoring::OpenedSource& opened, bool again);
  void ShowOpened(ReadFile read, const QString& said);
  void ShowText(ShownLines shown, const QString& said);
  QString WhyNotEditable() const;
  void TextShown(const QString& said);
  QString ShowingNote() const;
  void SetEditable(bool editable);
  void Aside(const QString& doing, const std::function<void()>& work);
  void ShowKindControls();
  void NoteDiskState();

  TeacherDialogs& dialogs_;
  Launcher launcher_;
  Checker checker_ = authoring::CheckAsMake;
  Kind kind_ = Kind::None;
  std::filesystem::path path_;
  authoring::SourceForm form_;
  authoring::SourceText shownText_;  // only its lines' places: where a paragraph starts
  // A text source as read, what is edited while the editor cannot be: as
  // it is being shown, and for good when it is too large to edit.
  std::shared_ptr<const std::string> fileText_;
  bool tooLargeToEdit_ = false;
  bool brokenLines_ = false;   // some too long to edit, shown in pieces
  qsizetype shownLength_ = 0;  // of a text source, in characters
  qsizetype largestEditable_ = kLargestEditable;
  std::vector<authoring::Diagnostic> readProblems_;  // from reading the file, kept with each check
  std::optional<std::filesystem::path> keyPath_;     // where the teacher chose to save the pair
  std::vector<authoring::Question> questions_;
  std::vector<int> questionNumbers_;  // each one's number, as make gives it
  bool hasErrors_ = false;            // in what was last checked
  RowsModel* questionsModel_;
  RowsModel* problemsModel_;
  std::vector<int> problemLines_;
  QStringList problemTexts_;         // each remark whole, with its file and place
  std::string keyLayout_, keyGift_;  // a test's questions as shown either way
  QTimer checkPause_;
  QThreadPool checks_;
  int generation_ = 0;  // of the latest edit
  std::shared_ptr<std::atomic<int>> latest_ = std::make_shared<std::atomic<int>>(0);
  int checksApplied_ = 0;
  std::unique_ptr<QTemporaryDir> tryFolder_;
  QFileSystemWatcher watcher_;
  QTimer diskPoll_;
  QDateTime seenModified_;
  qint64 seenSize_ = -1;          // the pair tried before it was saved
  bool askingAboutDisk_ = false;  // the question of a change on disk is on screen
  // Shared with the thread of a read, which is never waited for: a file on
  // a hung share keeps its thread, not the window.
  std::shared_ptr<OpenMailbox> opens_;
  int openGeneration_ = 0;  // of the file opened last: a read of an earlier one is dropped
  bool opening_ = false;
  std::unique_ptr<PiecewiseText> pieces_;
  bool busy_ = false;                 // a work is being done aside
  std::function<void()> afterAside_;  // a file read meanwhile, shown once it is done
  std::function<void()> beforeWorkAside_;
};

// The window's own name, the title of its boxes too.
inline const QString kProgramTitle = QStringLiteral("Учитель");

// "Учитель — NAME", with "*" after the name while edits are not saved.
QString TitleOf(const QString& fileName, bool edited);

}  // namespace quiz::teacher
