// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/form1.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <limits>

#include "desktop/student_look.h"
#include "desktop/text_codec.h"
#include "engine/numbers.h"
#include "engine/quiz_error.h"
#include "engine/run.h"
#include "engine/windows1251.h"
#include "files/answer_key_file.h"
#include "files/question_text_file.h"
#include "files/test_loading.h"
#include "window/question_area_accessible.h"
#include "window/system_colours.h"

namespace quiz::window {

using desktop::FromWindows1251;
using desktop::MemoBytesFromText;
using desktop::MemoText;
using desktop::MemoTextFromBytes;
using desktop::PathFromText;
using desktop::TextFromPath;
using desktop::ToWindows1251;

namespace {

QColor ToQColor(Colour colour) { return {colour.red, colour.green, colour.blue}; }

// The height is given in pixels, not points, because the controls sit at fixed pixel rectangles; a
// point size would follow the screen's DPI and could outgrow them.
QFont WindowFont(int pixelHeight) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(pixelHeight);
  return font;
}

QFont LabelFont() {
  QFont font(QStringLiteral("Times New Roman"));
  font.setPixelSize(19);
  font.setBold(true);
  return font;
}

// Works on a copy of the widget's whole palette and puts it back, so roles set earlier survive and
// calls for different roles can come in any order. The colour goes to the active, inactive and
// disabled groups alike.
void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

// Labels size themselves to their one-line captions.
void FitLabel(QLabel* label) {
  // Only the size changes, so the top left corner given at creation stays where it is. An empty
  // caption still gets 5 by 22 pixels, the size Label2 and Label3 are created with.
  constexpr int kHeight = 22;
  constexpr int kEmptyWidth = 5;
  const QString caption = label->text();
  const int width = caption.isEmpty() ? kEmptyWidth : label->fontMetrics().horizontalAdvance(caption);
  label->resize(width, kHeight);
}

// Creates a child that the parent owns and deletes. The extra arguments go before the parent, so
// Widget needs a constructor that takes its parent last. A child hidden here stays hidden when the
// window is shown, until something shows it by name; one made visible here appears together with
// the window.
template <typename Widget, typename... Args>
Widget* Place(QWidget* parent, const char* name, QRect geometry, bool visible, Args&&... args) {
  auto* widget = new Widget(std::forward<Args>(args)..., parent);
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(geometry);
  widget->setVisible(visible);
  return widget;
}

// Plain text keeps a caption holding "<" or "&lt;" from being read as markup. The rectangle passed
// in stands until the first SetCaption, since FitLabel is not called here. The label's own colours
// are set last and override those inherited from the window, so the font colour of the settings
// does not reach these labels.
QLabel* MakeLabel(QWidget* parent, const char* name, QRect geometry, const QString& caption, bool visible) {
  auto* label = Place<QLabel>(parent, name, geometry, visible);
  label->setTextFormat(Qt::PlainText);
  label->setText(caption);
  label->setFont(LabelFont());
  label->setAutoFillBackground(true);
  SetColour(label, QPalette::Window, SystemColours::ButtonFace());
  SetColour(label, QPalette::WindowText, SystemColours::WindowText());
  return label;
}

}  // namespace

// The choice is remembered before anyone tries to read or write the file, so the next dialog
// starts from it even if that fails. A cancelled dialog leaves the earlier path in place.
std::optional<QString> FileDialog::Execute() {
  std::optional<QString> chosen = dialogs_.ChooseFile(kind_, Start());
  if (chosen) lastPath_ = *chosen;
  return chosen;
}

// Picks the starting place in three steps: a tests folder that exists, else the folder of the last
// file, else the current directory. With D:/tests as the tests folder, a last path of
// D:/tests/a.key is offered again, while E:/b.key gives D:/tests with no file.
FileDialogStart FileDialog::Start() const {
  const QString lastFolder = lastPath_.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(lastPath_).absolutePath());
  // A tests folder on a share not mounted today is passed over.
  if (!testsFolder_.isEmpty() && QFileInfo(testsFolder_).isDir()) {
    // Both folders go through absolutePath and cleanPath before they are compared, so a trailing
    // slash or a ".." in the setting does not make one folder look like two.
    const QString folder = QDir::cleanPath(QDir(testsFolder_).absolutePath());
    return {folder, lastFolder == folder ? lastPath_ : QString()};
  }
  if (!lastPath_.isEmpty()) return {lastFolder, lastPath_};
  return {QDir::currentPath(), QString()};
}

// The journal is given title_, the member, because the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so title_ has to stay declared ahead
// of journal_.
TForm1::TForm1(const FormSettings& settings, Dialogs& dialogs, QString title)
    : OpenDialog1(dialogs, FileDialogKind::Open),
      SaveDialog1(dialogs, FileDialogKind::Save),
      settings_(settings),
      dialogs_(dialogs),
      title_(std::move(title)),
      fileFolder_(std::filesystem::current_path()),
      journal_(dialogs, title_, settings.variant) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Тесты "));
  // With CustomizeWindowHint the window gets just the parts named: a title bar and a close button,
  // with no minimise or maximise. The size is fixed as well, since the children have set
  // rectangles and no layout to move them.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  setWindowOpacity(1.0);
  setAutoFillBackground(true);
  SetColour(this, QPalette::Window, SystemColours::ButtonFace());
  SetColour(this, QPalette::Button, SystemColours::ButtonFace());
  const QColor fontColour =
      settings.windowFontColour ? ToQColor(*settings.windowFontColour) : SystemColours::WindowText();
  for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    SetColour(this, role, fontColour);
  setFont(WindowFont(11));

  // This has to come first: the calls after it use the widget pointers it fills in. The window's
  // palette and font are set before it, and children take from them whatever they do not set
  // themselves.
  CreateComponents();
  SetUpFonts();
  SetUpTabOrder();
  SetUpAccessibleNames();
  SetUpKeyboard();
  ConnectCommands();
  FormCreate();
  // Given once the window is first activated: Enter opens the dialog.
  Button5->setFocus();
}

// At the start the loading button, the question area and three captions without text are visible;
// the other controls wait for a test or a command to show them. The two grids are built over
// state_.tab and state_.tb and need a Refresh after those change. They share one place in the
// window: tab can be edited, tb cannot.
void TForm1::CreateComponents() {
  Label1 = MakeLabel(this, "Label1", {32, 56, 102, 22}, QStringLiteral("Вопрос № 1"), false);
  Label2 = MakeLabel(this, "Label2", {80, 528, 5, 22}, QString(), true);
  Label3 = MakeLabel(this, "Label3", {384, 528, 5, 22}, QString(), true);
  Ra1 = Place<OptionButton>(this, "Ra1", {664, 136, 113, 17}, false, QStringLiteral("а"));
  Ra2 = Place<OptionButton>(this, "Ra2", {664, 176, 113, 17}, false, QStringLiteral("б"));
  Ra3 = Place<OptionButton>(this, "Ra3", {664, 216, 113, 17}, false, QStringLiteral("в"));
  Ra4 = Place<OptionButton>(this, "Ra4", {664, 256, 113, 17}, false, QStringLiteral("г"));
  tab = Place<StringGrid>(
      this, "tab", {8, 432, 609, 81}, false, state_.tab,
      GridLook{.columnWidth = 55, .editable = true, .bordered = true, .background = SystemColours::Window()});
  Edit1 = Place<QLineEdit>(this, "Edit1", {648, 16, 97, 21}, false, QStringLiteral(" "));
  Button2 = Place<QPushButton>(this, "Button2", {656, 88, 145, 25}, false, QStringLiteral("След. вопрос"));
  tb = Place<StringGrid>(
      this, "tb", {8, 432, 609, 73}, false, state_.tb,
      GridLook{.columnWidth = 45, .editable = false, .bordered = false, .background = SystemColours::ScrollBar()});
  Memo1 = Place<QuestionArea>(this, "Memo1", {8, 88, desktop::kStudentAreaWidth, 329}, true);
  Button4 = Place<QPushButton>(this, "Button4", {648, 448, 121, 25}, false, QStringLiteral("Сохранить тест"));
  Button5 = Place<QPushButton>(this, "Button5", {24, 16, 129, 25}, true, QStringLiteral("Загрузить тест"));
  Button8 = Place<QPushButton>(this, "Button8", {640, 400, 121, 25}, false, QStringLiteral("Количество вопросов"));
  Edit2 = Place<QLineEdit>(this, "Edit2", {312, 16, 121, 21}, false, QStringLiteral(" "));

  Button3 = Place<QPushButton>(this, "Button3", {200, 16, 105, 25}, false, QStringLiteral("Номера вопросов"));
  Hint = Place<QLabel>(this, "Hint", {640, 296, 160, 64}, true);
  Hint->setTextFormat(Qt::PlainText);
  Hint->setWordWrap(true);
  Hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Hint->setFocusPolicy(Qt::NoFocus);

  // A button group is exclusive by default, so checking one option unchecks the others. The order
  // of adding matters: Button2Click turns a button's index in this group into the answer's number.
  options_ = new QButtonGroup(this);
  for (QRadioButton* option : {Ra1, Ra2, Ra3, Ra4}) options_->addButton(option);

  // Lines wrap at the width of the area and no scroll bar is ever shown. Tab is left to the editor
  // as a character, which is why eventFilter gives Ctrl+Tab the job of leaving.
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setTabChangesFocus(false);
  SetText(TextBox::Memo1, "\r\n");
  // The number box cuts nothing typed or pasted: a text beyond what a run
  // holds is refused with the numbers' message. A key's answer is at most
  // one record long.
  Edit2->setMaxLength(std::numeric_limits<int>::max());
  Edit1->setMaxLength(static_cast<int>(ShortText::kMaxLength));
}

void TForm1::SetUpFonts() {
  // Without this setting Label2 keeps the system text colour that MakeLabel gave it.
  // SetFeedbackColour later writes the same palette role, so the last call wins.
  if (settings_.feedbackColour) SetColour(Label2, QPalette::WindowText, ToQColor(*settings_.feedbackColour));
  Memo1->setFont(desktop::StudentQuestionFont());
  Hint->setFont(WindowFont(15));
  SetColour(Memo1, QPalette::Base, SystemColours::Light3D());
  SetColour(Memo1, QPalette::Text, SystemColours::WindowText());
}

// Each call places the second widget right after the first, so the pairs must be linked from the
// front: 14 widgets make 13 calls. Tab passes over those that are hidden at the time, so one chain
// serves every state of the window.
void TForm1::SetUpTabOrder() {
  QWidget* const order[] = {Ra1, Ra2,   Ra3,     Ra4,     tab,     Edit1, Button2,
                            tb,  Memo1, Button4, Button5, Button8, Edit2, Button3};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  for (QLabel* label : {Label1, Label2, Label3}) label->setFocusPolicy(Qt::NoFocus);
}

void TForm1::SetUpAccessibleNames() {
  // A label is read as what it shows; each new caption reaches a screen
  // reader as a change of its name. What it is for is its description.
  Label1->setAccessibleDescription(QStringLiteral("Номер вопроса"));
  Label2->setAccessibleDescription(QStringLiteral("Результат ответа"));
  Label3->setAccessibleDescription(QStringLiteral("Оценка"));
  tab->setAccessibleName(QStringLiteral("Правильные ответы теста"));
  tb->setAccessibleName(QStringLiteral("Данные ответы"));
  Memo1->setAccessibleName(QStringLiteral("Текст вопроса"));
  Hint->setAccessibleDescription(QStringLiteral("Подсказка"));
  Edit1->setAccessibleName(QStringLiteral("Количество вопросов"));
  Edit2->setAccessibleName(QStringLiteral("Номера вопросов: список через запятую или диапазон через дефис"));
  // The name is built from the button's own caption, as in "Ответ а", so the captions must be set
  // before this runs.
  for (QRadioButton* option : {Ra1, Ra2, Ra3, Ra4}) {
    option->setAccessibleName(QStringLiteral("Ответ ") + option->text());
  }
}

void TForm1::SetUpKeyboard() {
  // With autoDefault on, Enter clicks the button that has the focus, as Space does.
  for (QPushButton* button : {Button2, Button3, Button4, Button5, Button8}) button->setAutoDefault(true);
  // Enter in the number box stands for Button3. The visibility test is needed because click()
  // works on a hidden button too.
  connect(Edit2, &QLineEdit::returnPressed, Button3, [this] {
    if (Button3->isVisible()) Button3->click();
  });
  // Edit1 and Edit2 are left out on purpose of the list: a digit from 1 to 4 typed there must stay
  // text and not choose an option. The form itself is in it for keys that arrive while no child
  // has the focus.
  for (QWidget* widget : std::initializer_list<QWidget*>{Ra1, Ra2, Ra3, Ra4, Button2, Button3, Button4, Button5,
                                                         Button8, tab, tb, Memo1, this}) {
    widget->installEventFilter(this);
  }
}

namespace {

// The option a key chooses: 1-4, or the keys that type а, б, в, г in the
// Russian layout, which type f , d u in the Latin one.
std::optional<int> OptionOfKey(const QKeyEvent& key) {
  // Combinations with Ctrl, Alt or Meta are left alone, so that Ctrl+F, say, is not taken as an
  // answer. Shift is allowed, as the text is lowered next: both "А" and "а" give 0.
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
  const QString text = key.text().toLower();
  // Arrows and modifier keys carry no text and end here, which also makes text[0] below valid.
  if (text.size() != 1) return std::nullopt;
  static const QString kKeys[] = {QStringLiteral("1аf"), QStringLiteral("2б,"), QStringLiteral("3вd"),
                                  QStringLiteral("4гu")};
  // The position of the matching string is the option's index: "2", "б" and "," are all in the
  // second string and give 1.
  for (int i = 0; i < 4; ++i) {
    if (kKeys[i].contains(text[0])) return i;
  }
  return std::nullopt;
}

bool IsEnter(const QKeyEvent& key) { return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter; }

}  // namespace

// Returning true consumes the key; false lets the watched widget handle it as usual. Keys in the
// question area never reach AnswerByKey, so digits and letters can be typed into a question while
// the options are visible.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto& key = static_cast<const QKeyEvent&>(*event);
  if (watched == Memo1) {
    // Tab types a tab in the question area; Ctrl+Tab leaves it.
    const bool back = key.key() == Qt::Key_Backtab || (key.modifiers() & Qt::ShiftModifier);
    // Ctrl+Shift+Tab can arrive as Backtab or as Tab with Shift, so both are accepted and both go
    // back.
    if ((key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) && (key.modifiers() & Qt::ControlModifier)) {
      return back ? focusPreviousChild() : focusNextChild();
    }
    return false;
  }
  return AnswerByKey(watched, key);
}

// The option keys work from any watched widget but the question area, while arrows and Enter count
// only when an option has the focus; elsewhere they keep their usual meaning. Ra1 speaks for all
// four options, since RevealRunControls shows them together.
bool TForm1::AnswerByKey(QObject* watched, const QKeyEvent& key) {
  const QList<QRadioButton*> options = {Ra1, Ra2, Ra3, Ra4};
  if (!Ra1->isVisible()) return false;
  if (const std::optional<int> chosen = OptionOfKey(key)) {
    ChooseOption(*chosen);
    return true;
  }
  const auto onOption = std::ranges::find(options, watched);
  if (onOption == options.end()) return false;
  const auto count = static_cast<int>(options.size());
  const auto at = static_cast<int>(onOption - options.begin());
  // Only Up and Down are handled here. With nothing checked yet, Down takes the first option and
  // Up the last, whichever has the focus. Otherwise the step starts from the focused option: Down
  // from index 3 gives (3 + 1) % 4 = 0, Up from 0 gives (0 + 3) % 4 = 3. Adding count - 1 instead
  // of subtracting 1 keeps the remainder from going negative.
  if (key.key() == Qt::Key_Down || key.key() == Qt::Key_Up) {
    const bool down = key.key() == Qt::Key_Down;
    if (options_->checkedButton() == nullptr) {
      ChooseOption(down ? 0 : count - 1);  // into the group from its top or its bottom
    } else {
      ChooseOption((at + (down ? 1 : count - 1)) % count);  // round the group
    }
    return true;
  }
  // Enter on an option hands in the answer, but only while Button2 is visible, because click()
  // would run the command of a hidden button as well.
  if (IsEnter(key) && Button2->isVisible()) {
    Button2->click();
    return true;
  }
  return false;
}

// The index runs from 0 to 3 and is cast straight to Option, so the values of that enum have to
// follow the same order. The focus moves along with the check mark, so the next arrow key starts
// from the option just chosen.
void TForm1::ChooseOption(int index) {
  QRadioButton* option = OptionOf(static_cast<Option>(index));
  option->setChecked(true);
  option->setFocus(Qt::OtherFocusReason);
}

// Called once a command has settled which controls are visible. A visible Button2 means an answer
// is awaited: the focus goes to Ra1 without checking it, so no answer is chosen for the student. A
// command that throws skips this call and the focus stays put.
void TForm1::FocusForNextKey() {
  if (Button2->isVisible()) {
    Ra1->setFocus(Qt::OtherFocusReason);
  } else if (Edit2->isVisible()) {
    Edit2->setFocus(Qt::TabFocusReason);  // selects the old numbers, so typing replaces them
  }
}

void TForm1::ConnectCommands() {
  // A hint to choose an option is followed once one is chosen.
  connect(options_, &QButtonGroup::buttonToggled, Hint, [this](QAbstractButton*, bool checked) {
    // Changing from one option to another also signals the one going off, and so does ClearOption;
    // neither may wipe a hint, so only an option coming on counts.
    if (checked) Hint->clear();
  });
  // Every command button goes through RunCommand, so a command may simply throw: the error ends in
  // a box and does not escape into Qt's event loop.
  const auto connectButton = [this](QPushButton* button, void (TForm1::*command)()) {
    connect(button, &QPushButton::clicked, this,
            [this, command] { RunCommand([this, command] { (this->*command)(); }); });
  };
  connectButton(Button5, &TForm1::Button5Click);
  connectButton(Button3, &TForm1::Button3Click);
  connectButton(Button2, &TForm1::Button2Click);
  connectButton(Button8, &TForm1::Button8Click);
  connectButton(Button4, &TForm1::Button4Click);
}

// The grids are refreshed after a failure too, because a command may have changed state_ before it
// threw. Only exceptions derived from std::exception are caught.
void TForm1::RunCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& error) {
    ShowErrorBox(error);
  }
  tab->Refresh();
  tb->Refresh();
}

void TForm1::ShowErrorBox(const std::exception& error) {
  // The two kinds of error differ in encoding: a QuizError holds Windows-1251 text and may name a
  // file, which is put right after the text; what() of the others is read as UTF-8.
  if (const auto* quizError = dynamic_cast<const QuizError*>(&error)) {
    dialogs_.ShowError(title_, ErrorBoxText(FromWindows1251(quizError->Text()) + TextFromPath(quizError->FileName())));
  } else {
    dialogs_.ShowError(title_, ErrorBoxText(QString::fromUtf8(error.what())));
  }
}

// Runs from the constructor and not through RunCommand, so it has to refresh the grids itself. The
// cells hold Windows-1251 bytes, hence the literals.
void TForm1::FormCreate() {
  state_.tab.SetCell(0, 0, "Вопрос№"_cp1251);
  state_.tab.SetCell(0, 1, "ответ"_cp1251);
  state_.tb.SetCell(0, 0, "Вопрос"_cp1251);
  state_.tb.SetCell(0, 1, "ответ"_cp1251);
  tab->Refresh();
  tb->Refresh();
}

void TForm1::Button5Click() { LoadTest(OpenDialog1.Execute()); }

// Opens a test without the dialog. The path is remembered first, so the next open dialog starts
// there even if this load fails, and RunCommand gives errors the same box as a button's.
void TForm1::OpenTestFile(const QString& keyPath) {
  OpenDialog1.Remember(keyPath);
  RunCommand([this, &keyPath] { LoadTest(keyPath); });
}

void TForm1::LoadTest(const std::optional<QString>& chosen) {
  // A cancelled dialog reads no file: the test and the run stay.
  if (chosen) {
    const std::filesystem::path keyPath = PathFromText(*chosen);
    try {
      // A false result means that this is not a test for kept_ to run, and the ordinary loader
      // reads it into state_. Drop comes after that loader, so if reading throws, the test kept_
      // held before is not dropped.
      if (!kept_.Load(keyPath, settings_.variant, *this, state_.tb)) {
        files::LoadTest(state_, *this, keyPath.parent_path(), keyPath);
        kept_.Drop();
      }
    } catch (...) {
      // After a failed load Enter opens the dialog again. The rethrow takes the error to
      // RunCommand and skips everything below, so the journal and fileFolder_ still refer to the
      // earlier test.
      Button5->setFocus(Qt::OtherFocusReason);
      throw;
    }
    journal_.Loaded(keyPath, files::TextFileToRead(keyPath.parent_path(), keyPath));
    // The folder of the chosen key is the base for relative names from now on.
    fileFolder_ = keyPath.parent_path();
    Hint->clear();
  }
  // Reached after a cancelled dialog as well, so the run controls appear then too.
  RevealRunControls();
  Edit2->setFocus(Qt::TabFocusReason);
}

void TForm1::RevealRunControls() {
  for (QWidget* control : std::initializer_list<QWidget*>{Edit2, Ra1, Ra2, Ra3, Ra4, Button3}) control->show();
}

// The hint is cleared before the run starts, so that one shown during the start remains. StartRun
// is evaluated as an argument of journal_.Started: if it throws, the journal is told of no run.
// For a kept test the name is passed as a callback and is asked for only when kept_ calls it.
void TForm1::Button3Click() {
  Hint->clear();
  if (kept_.Active()) {
    kept_.StartRun(Text(TextBox::Edit2), *this, state_.tb, [this] { return journal_.NameForKeptRun(); });
  } else {
    journal_.Started(state_, StartRun(state_, *this, settings_.variant));
  }
  FocusForNextKey();
}

void TForm1::Button2Click() {
  if (kept_.Active()) {
    const QAbstractButton* chosen = options_->checkedButton();
    // The answer is a number from 1 to 4, with 0 for no option checked: Ra3 has index 2 in the
    // group and gives 3.
    kept_.NextAnswer(chosen == nullptr ? 0 : options_->buttons().indexOf(chosen) + 1, *this, state_.tb);
    return FocusForNextKey();
  }
  journal_.Answered(NextAnswer(state_, *this, settings_.variant));
  FocusForNextKey();
}

void TForm1::Button8Click() { files::PrepareKeyGrid(state_, Text(TextBox::Edit1)); }

void TForm1::Button4Click() {
  // Read before the dialog opens, so a count that is refused is reported before the user has
  // picked a file.
  const std::int32_t questionCount = StrictNumber(Text(TextBox::Edit1));
  const std::optional<QString> chosen = SaveDialog1.Execute();
  // A cancelled dialog writes neither file.
  if (!chosen) return;
  const std::filesystem::path keyPath = PathFromText(*chosen);
  fileFolder_ = keyPath.parent_path();
  files::SaveTest(state_, *this, fileFolder_, keyPath, questionCount);
}

// The event is never ignored here, so this method cannot keep the window open. The kept test is
// dropped before the journal is told of the closing.
void TForm1::closeEvent(QCloseEvent* event) {
  kept_.Drop();
  journal_.Closing();
  QWidget::closeEvent(event);
}

// The last label is returned after the switch, so every path returns something without a default
// branch, and a compiler that checks switches can point out a new enumerator. OptionOf and Text
// are built the same way.
QLabel* TForm1::LabelOf(quiz::Label label) const {
  switch (label) {
    case quiz::Label::Label1:
      return Label1;
    case quiz::Label::Label2:
      return Label2;
    case quiz::Label::Label3:
      break;
  }
  return Label3;
}

QRadioButton* TForm1::OptionOf(Option option) const {
  switch (option) {
    case Option::Ra1:
      return Ra1;
    case Option::Ra2:
      return Ra2;
    case Option::Ra3:
      return Ra3;
    case Option::Ra4:
      break;
  }
  return Ra4;
}

void TForm1::SetVisible(Element element, bool visible) {
  switch (element) {
    case Element::Label1:
      return Label1->setVisible(visible);
    case Element::Label2:
      return Label2->setVisible(visible);
    case Element::Label3:
      return Label3->setVisible(visible);
    case Element::Button2:
      return Button2->setVisible(visible);
    case Element::tb:
      return tb->setVisible(visible);
  }
}

// The text is set before FitLabel, which measures the caption the label already holds. Callers
// pass Windows-1251 bytes; the conversion to and from Qt's strings happens in this class.
void TForm1::SetCaption(quiz::Label label, std::string_view caption) {
  QLabel* shown = LabelOf(label);
  shown->setText(FromWindows1251(caption));
  FitLabel(shown);
}

std::string TForm1::Caption(quiz::Label label) const { return ToWindows1251(LabelOf(label)->text()); }

void TForm1::SetFeedbackColour(Colour colour) { SetColour(Label2, QPalette::WindowText, ToQColor(colour)); }

void TForm1::SetText(TextBox box, std::string_view text) {
  switch (box) {
    case TextBox::Memo1:
      return ShowInMemo(text);
    case TextBox::Edit1:
      return Edit1->setText(FromWindows1251(text));
    case TextBox::Edit2:
      return Edit2->setText(FromWindows1251(text));
  }
}

// The counterpart of SetText, giving Windows-1251 bytes back. The question area goes through
// MemoPlainText first, so breaks made only for showing do not come back as line ends.
std::string TForm1::Text(TextBox box) const {
  switch (box) {
    case TextBox::Memo1:
      return MemoBytesFromText(MemoPlainText());
    case TextBox::Edit1:
      return ToWindows1251(Edit1->text());
    case TextBox::Edit2:
      break;
  }
  // The minus sign has no byte in the code page; in a number list it is a dash.
  return ToWindows1251(QString(Edit2->text()).replace(QChar(0x2212), QChar(u'-')));
}

// A block that continues a line broken for showing; editing keeps it right:
// joining two blocks keeps the first one's state, and Enter inside one
// makes a new block of the default state, a line end of its own.
constexpr int kContinuedLine = 1;

void TForm1::ShowInMemo(std::string_view bytes) {
  const MemoText shown = MemoTextFromBytes(bytes);
  Memo1->setPlainText(shown.text);
  QTextDocument* document = Memo1->document();
  // The marks go on after setPlainText, which replaces all blocks and their states. Without them
  // MemoPlainText would take each break for a real line end.
  for (const int block : shown.continuedBlocks) document->findBlockByNumber(block).setUserState(kContinuedLine);
}

QString TForm1::MemoPlainText() const {
  // Blocks are about 4,096 characters each, so walking them is cheap; their
  // own text keeps no-break spaces, which the plain text would make blanks.
  const QTextDocument* document = Memo1->document();
  QString text;
  text.reserve(document->characterCount());
  // A line end is added before each block except the first and those marked as continued: blocks
  // "ab", "cd" (continued) and "e" give "abcd", a line end, then "e".
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    if (block != document->begin() && block.userState() != kContinuedLine) text += u'\n';
    text += block.text();
  }
  // A soft break typed with Shift+Enter stays inside its block as U+2028, so it is turned into an
  // ordinary line end here.
  return text.replace(QChar::LineSeparator, u'\n');
}

bool TForm1::IsSelected(Option option) const { return OptionOf(option)->isChecked(); }

void TForm1::ClearOption(Option option) {
  // An exclusive group keeps one option checked; clearing needs it lifted.
  options_->setExclusive(false);
  OptionOf(option)->setChecked(false);
  // Without this, options checked later would add up instead of replacing one another.
  options_->setExclusive(true);
}

// textCursor() returns a copy, so it has to be set back to take effect. Moving it to 0 without
// keeping the anchor also removes the selection.
void TForm1::ResetMemoSelection() {
  QTextCursor cursor = Memo1->textCursor();
  cursor.setPosition(0);
  Memo1->setTextCursor(cursor);
}

void TForm1::ShowMessage(std::string_view text) { dialogs_.ShowMessage(title_, FromWindows1251(text)); }

// The label keeps its fixed rectangle and wraps the words inside it. The hint stays until an
// option is chosen, a run is started, a test is loaded or another hint replaces it.
void TForm1::ShowHint(std::string_view text) { Hint->setText(FromWindows1251(text)); }

void TForm1::Beep() { QApplication::beep(); }

}  // namespace quiz::window
