// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The quiz window: its nineteen components at their designed places, and the
// commands of its buttons. It owns the quiz state and carries out the view
// operations the engine asks for; every decision about a run is the engine's.
//
// How a press travels, for example "След. вопрос":
//   Button2 clicked -> RunCommand (an error ends the command and shows the
//   error box) -> Button2Click -> NextAnswer (engine/run.h) -> view
//   operations on this window (SetCaption(Label1, ...), SetText(Memo1, ...),
//   SetVisible(Button2, false), ...) -> the widgets below; the press's
//   outcome goes back to Button2Click, which hands it to the RunJournal.
// What is read back from the widgets: the options chosen, the numbers typed
// in Edit2, the heading of Label1 (CutQuestion's search key, as designed)
// and, to save a test, the text of Memo1 and Edit1; never a caption as the
// outcome of a run, which NextAnswer returns.
//
// The components keep the names the window's designer gave them:
//   Label1   the question's heading, "Вопрос№N"
//   Label2   the verdict in training, the count at the end of an exam
//   Label3   the grade at the end of an exam, "Оценка N"
//   Ra1-Ra4  the answer options «а», «б», «в», «г»
//   Edit2    the question numbers typed, "1,2,3" or "1-12"
//   Memo1    the question area
//   tb       the answer log (exam): question numbers and letters given
//   tab      the key grid (authoring, hidden): the right letter of each question
//   Edit1    the number of questions (authoring, hidden)
//   Button5  «Загрузить тест»: Button5Click loads a test
//   Button3  «Номера вопросов»: Button3Click starts a run (StartRun)
//   Button2  «След. вопрос»: Button2Click answers (NextAnswer)
//   Button8  «Количество вопросов» (authoring, hidden): Button8Click prepares tab
//   Button4  «Сохранить тест» (authoring, hidden): Button4Click saves a test
//   OpenDialog1, SaveDialog1  the file dialogs of Button5 and Button4
//   Hint     not designed: what to do next, for a press with no option chosen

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

#include "engine/quiz_state.h"
#include "engine/quiz_view.h"
#include "window/dialogs.h"
#include "window/form_settings.h"
#include "window/kept_test.h"
#include "window/run_journal.h"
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

// A file dialog component: it remembers the path chosen last, and opens in
// the folder where the lab keeps its tests when one is set and there, else
// in the folder of the path chosen last, offering it, else in the current
// folder.
class FileDialog {
 public:
  FileDialog(Dialogs& dialogs, FileDialogKind kind) : dialogs_(dialogs), kind_(kind) {}
  std::optional<QString> Execute();
  // A path chosen elsewhere, as if chosen in the dialog.
  void Remember(const QString& path) { lastPath_ = path; }
  // The folder to open in whatever was chosen last; empty for none.
  void SetTestsFolder(const QString& folder) { testsFolder_ = folder; }
  FileDialogStart Start() const;

 private:
  Dialogs& dialogs_;
  FileDialogKind kind_;
  QString lastPath_;
  QString testsFolder_;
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

  // Keeps a results journal from now on (RunJournal::Keep). Off until set.
  void SetJournal(const JournalSettings& settings) { journal_.Keep(settings); }
  // Waits, at most `most`, for the journal's records to be written.
  bool WaitForJournal(std::chrono::milliseconds most) { return journal_.WaitUntilWritten(most); }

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
  RunJournal journal_;
  // A protected test's runs, held by the keeper; inactive for any other test.
  KeptTest kept_;
};

}  // namespace quiz::window
