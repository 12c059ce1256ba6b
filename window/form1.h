// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The quiz window: its nineteen components at their designed places, and the
// commands of its buttons. It owns the quiz state and carries out the view
// operations the engine asks for; every decision about a run is the engine's.

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>

#include "engine/quiz_state.h"
#include "engine/quiz_view.h"
#include "journal/background_journal.h"
#include "journal/run_observer.h"
#include "window/dialogs.h"
#include "window/form_settings.h"
#include "window/string_grid.h"

namespace quiz::window {

// An answer option that takes a click anywhere on it, not only on its
// indicator and caption.
class OptionButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  bool hitButton(const QPoint& position) const override { return rect().contains(position); }
};

// A file dialog component: it remembers the path chosen last.
class FileDialog {
 public:
  FileDialog(Dialogs& dialogs, FileDialogKind kind) : dialogs_(dialogs), kind_(kind) {}
  std::optional<QString> Execute();
  // A path chosen elsewhere, as if chosen in the dialog.
  void Remember(const QString& path) { lastPath_ = path; }

 private:
  Dialogs& dialogs_;
  FileDialogKind kind_;
  QString lastPath_;
};

// The quiz state lives in a base that comes before QWidget, so that it
// outlives the widgets: QWidget's destructor closes the window and deletes
// its children, and the grids read the state until they are gone.
struct QuizStateOwner {
  QuizState state_;
};

class TForm1 : private QuizStateOwner, public QWidget, public QuizView {
 public:
  static constexpr int kClientWidth = 803;
  static constexpr int kClientHeight = 578;

  // title captions the message and error boxes.
  TForm1(const FormSettings& settings, Dialogs& dialogs, QString title);

  // The button commands, as a click runs them.
  void FormCreate();
  void Button5Click();  // load a test
  // Loads the test of a key file as "Загрузить тест" does once its dialog
  // has confirmed the file: for a file named on the command line.
  void OpenTestFile(const QString& keyPath);
  void Button3Click();  // start a run
  void Button2Click();  // next question
  void Button8Click();  // prepare the key grid
  void Button4Click();  // save a test

  // Keeps a results journal from now on: a record at the end of each run,
  // and of a run abandoned midway (a new start, a new load, the window
  // closed). Off until set.
  void SetJournal(const JournalSettings& settings);
  // Waits, at most `most`, for the journal's records to be written.
  bool WaitForJournal(std::chrono::milliseconds most);

  const QuizState& State() const { return state_; }
  // The folder against which the test files' relative names resolve.
  const std::filesystem::path& FileFolder() const { return fileFolder_; }

  // QuizView
  void SetVisible(Element element, bool visible) override;
  void SetCaption(quiz::Label label, std::string_view caption) override;
  std::string Caption(quiz::Label label) const override;
  void SetFeedbackColour(Colour colour) override;
  void SetText(TextBox box, std::string_view text) override;
  std::string Text(TextBox box) const override;
  bool IsSelected(Option option) const override;
  void ClearOption(Option option) override;
  void ResetMemoSelection() override;
  void ShowMessage(std::string_view text) override;
  void ShowHint(std::string_view text) override;
  void Beep() override;

  // The components, named as the window's designer named them.
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  OptionButton* Ra1;
  OptionButton* Ra2;
  OptionButton* Ra3;
  OptionButton* Ra4;
  StringGrid* tab;
  QLineEdit* Edit1;
  QPushButton* Button2;
  StringGrid* tb;
  QPlainTextEdit* Memo1;
  QPushButton* Button4;
  QPushButton* Button5;
  QPushButton* Button8;
  QLineEdit* Edit2;
  QPushButton* Button3;
  // Not one of the designed components: where a hint for the student
  // stands, read by a screen reader as it appears.
  QLabel* Hint;
  FileDialog OpenDialog1;
  FileDialog SaveDialog1;

 private:
  void CreateComponents();
  void SetUpFonts();
  void SetUpTabOrder();
  void SetUpAccessibleNames();
  void SetUpKeyboard();
  void ConnectCommands();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The record of the run followed, when it ended or has answers to keep,
  // with who, where and which test, handed to the journal's writer.
  void RecordRun();
  void ReportJournal(const journal::Appended& appended);
  // The name to record, asked once for the program's life where asked for.
  void AskNameIfNeeded();
  // The chosen option's letter, empty for none.
  std::string ChosenLetter() const;
  // Keys that answer without the mouse: 1-4 or а-г choose an option, Up and
  // Down move the choice, Enter on an option presses "След. вопрос".
  bool AnswerByKey(QObject* watched, const QKeyEvent& key);
  void ChooseOption(int index);
  // After a start or an answer the next key answers; after the end of a run
  // it types the next numbers.
  void FocusForNextKey();
  // Runs one command; an error ends it where it arose and shows the error box.
  void RunCommand(const std::function<void()>& command);
  // Loads both files of a test or, when either fails, changes nothing at
  // all and gives the focus back to "Загрузить тест".
  void LoadTest(const std::optional<QString>& chosen);
  void RevealRunControls();
  void ShowErrorBox(const std::exception& error);
  QLabel* LabelOf(quiz::Label label) const;
  void ShowInMemo(std::string_view bytes);
  // The question area's text with the lines broken for showing joined again.
  QString MemoPlainText() const;
  QRadioButton* OptionOf(Option option) const;

  FormSettings settings_;
  Dialogs& dialogs_;
  QString title_;
  std::filesystem::path fileFolder_;
  QButtonGroup* options_;

  std::optional<JournalSettings> journal_;
  std::unique_ptr<journal::BackgroundJournal> journalWriter_;
  journal::RunObserver observer_;
  std::optional<QString> student_;
  bool nameAsked_ = false;
  std::string testPath_;  // the loaded key's absolute path
  // Hashed off the window's thread as a test loads: a large test loads no
  // slower for the journal.
  std::shared_future<std::string> testId_;
};

}  // namespace quiz::window
