// SPDX-License-Identifier: GPL-3.0-or-later
#include "teacher/teacher_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QTextBlock>
#include <QVBoxLayout>
#include <numeric>

#include "authoring/open_source.h"
#include "authoring/source_file.h"
#include "authoring/test_export.h"
#include "desktop/student_look.h"
#include "desktop/text_codec.h"
#include "teacher/open_formats.h"
#include "teacher/teacher_settings.h"
#include "teacher/test_page_parts.h"

namespace quiz::teacher {

using desktop::FromWindows1251;
using desktop::kStudentAreaWidth;
using desktop::PathFromText;
using desktop::StudentQuestionFont;
using desktop::TextFromPath;

namespace {

namespace fs = std::filesystem;
using authoring::Diagnostic;

TeacherWindow::Kind KindOf(authoring::SourceKind kind) {
  if (kind == authoring::SourceKind::Key) return TeacherWindow::Kind::Key;
  return kind == authoring::SourceKind::Document ? TeacherWindow::Kind::Document : TeacherWindow::Kind::TextSource;
}

QString Described(const Diagnostic& problem) { return QString::fromStdString(authoring::Format(problem)); }

}  // namespace

// With "a.gift" and unsaved edits this gives "Учитель — a.gift*"; with no file open, the bare
// program title, whatever `edited` says.
QString TitleOf(const QString& fileName, bool edited) {
  if (fileName.isEmpty()) return kProgramTitle;
  return kProgramTitle + QStringLiteral(" — ") + fileName + (edited ? QStringLiteral("*") : QString());
}

TeacherWindow::TeacherWindow(TeacherDialogs& dialogs, Launcher launcher, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), launcher_(std::move(launcher)) {
  setAcceptDrops(true);
  resize(1100, 760);
  auto* layout = new QVBoxLayout(this);
  openButton = new QPushButton(QStringLiteral("Открыть…"), this);
  openButton->setAccessibleName(QStringLiteral("Открыть…"));
  recentButton = new QPushButton(QStringLiteral("Недавние"), this);
  recentButton->setAccessibleName(QStringLiteral("Недавние"));
  recentButton->setMenu(new QMenu(recentButton));
  auto* top = new QHBoxLayout;
  top->addWidget(openButton);
  top->addWidget(recentButton);
  top->addStretch();
  layout->addLayout(top);
  tabs = new QTabWidget(this);
  layout->addWidget(tabs);
  auto* testPage = new QWidget(tabs);
  BuildTestPage(*testPage);
  tabs->addTab(testPage, QStringLiteral("Тест"));
  resultsPage = new ResultsPage(dialogs_, tabs);
  tabs->addTab(resultsPage, QStringLiteral("Результаты"));
  // The journal is read when the page is first shown, not at every start.
  connect(tabs, &QTabWidget::currentChanged, this, [this](int page) {
    // An empty folder field stands for a journal not opened yet. While the field holds a folder,
    // coming back to the page opens nothing anew.
    if (tabs->widget(page) == resultsPage && resultsPage->folderField->text().isEmpty()) {
      resultsPage->OpenFolder(JournalFolderSetting());
    }
  });
  UpdateRecentFiles();
  // Each edit starts the timer again from the beginning, so a check begins only after 400 ms
  // without typing, not once for each letter.
  checkPause_.setSingleShot(true);
  checkPause_.setInterval(400);
  // A check that is running cannot be stopped; with a second thread, the check of a newer text
  // need not wait for an outdated one to end.
  checks_.setMaxThreadCount(2);
  // Comes after the pages are built: it connects their buttons and the selection model, which a
  // table has only once its model is set.
  ConnectActions();
  UpdateTitle();
}

TeacherWindow::~TeacherWindow() {
  *latest_ = -1;  // checks not yet begun are not begun
  checks_.waitForDone();
  ForgetOpens();
}

void TeacherWindow::BuildTestPage(QWidget& page) {
  MakeTestViews(page);
  MakeTestButtons(page);
  LayOutTestPage(page);
  OrderTestPageTabs();
}

void TeacherWindow::MakeTestViews(QWidget& page) {
  questionsModel_ =
      new RowsModel({QStringLiteral("№"), QStringLiteral("Верный"), QStringLiteral("Начало текста")}, this);
  problemsModel_ = new RowsModel(
      {QStringLiteral("Строка"), QStringLiteral("Вопрос"), QStringLiteral("Вид"), QStringLiteral("Замечание")}, this);

  sourceText = new LineNumberedEditor(&page);
  sourceText->setAccessibleName(QStringLiteral("Текст теста"));
  pieces_ = std::make_unique<PiecewiseText>(*sourceText);
  keyShownAs = new QComboBox(&page);
  keyShownAs->addItems({QStringLiteral("как в документе"), QStringLiteral("GIFT")});
  keyShownAs->setAccessibleName(QStringLiteral("Показать вопросы"));
  documentNote = new QLabel(&page);
  documentNote->setTextFormat(Qt::PlainText);
  documentNote->setWordWrap(true);
  documentNote->hide();
  questionsView = TableOf(questionsModel_, QStringLiteral("Вопросы"), &page);
  MakeStudentView(page);
  problemsView = TableOf(problemsModel_, QStringLiteral("Замечания"), &page);
  problemsView->setColumnWidth(2, problemsView->fontMetrics().horizontalAdvance(QStringLiteral("предупреждение")) + 12);
  // A remark is read whole: wrapped in its row, which grows to hold it.
  problemsView->setWordWrap(true);
  problemsView->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Read by a screen reader as its own text: it has no name of its own.
  summary = new QLabel(&page);
  summary->setTextFormat(Qt::PlainText);
  summary->setTextInteractionFlags(Qt::TextSelectableByKeyboard);
  statusLine = new QLabel(&page);
  statusLine->setTextFormat(Qt::PlainText);  // it names files, which may hold anything
  statusLine->setWordWrap(true);
}

void TeacherWindow::MakeStudentView(QWidget& page) {
  studentView = new QTextEdit(&page);
  studentView->setAcceptRichText(false);
  studentView->setReadOnly(true);
  studentView->setAccessibleName(QStringLiteral("Как увидит ученик"));
  studentView->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  studentView->setFont(StudentQuestionFont());
  // Lines break where the student's question area, kStudentAreaWidth wide,
  // breaks them, however wide this view is.
  studentView->setLineWrapMode(QTextEdit::FixedPixelWidth);
  studentView->setLineWrapColumnOrWidth(kStudentAreaWidth - 2 * studentView->frameWidth());
}

void TeacherWindow::MakeTestButtons(QWidget& page) {
  saveTestButton = new QPushButton(QStringLiteral("Сохранить тест"), &page);
  saveTextButton = new QPushButton(QStringLiteral("Сохранить текст"), &page);
  tryButton = new QPushButton(QStringLiteral("Попробовать"), &page);
  exportButton = new QPushButton(QStringLiteral("Экспорт…"), &page);
  publishButton = new QPushButton(QStringLiteral("Опубликовать для класса…"), &page);
  for (QPushButton* button : {saveTestButton, saveTextButton, tryButton, exportButton, publishButton}) {
    button->setAccessibleName(button->text());
  }
}

// The text on the left; its questions, how the student sees one, the
// remarks and the summary on the right; the status and the buttons below.
void TeacherWindow::LayOutTestPage(QWidget& page) {
  auto* left = new QWidget(&page);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  auto* captions = new QHBoxLayout;
  captions->addWidget(Caption(QStringLiteral("&Текст теста:"), sourceText, left), 1);
  // Shown with a test alone, its caption with it.
  auto* choice = new QWidget(left);
  auto* choiceLayout = new QHBoxLayout(choice);
  choiceLayout->setContentsMargins(0, 0, 0, 0);
  keyShownAs->setParent(choice);
  choiceLayout->addWidget(Caption(QStringLiteral("Показать &как:"), keyShownAs, choice));
  choiceLayout->addWidget(keyShownAs);
  keyShownAs->show();
  choice->hide();
  captions->addWidget(choice);
  leftLayout->addLayout(captions);
  leftLayout->addWidget(documentNote);
  leftLayout->addWidget(sourceText);

  auto* right = new QWidget(&page);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(Caption(QStringLiteral("&Вопросы:"), questionsView, right));
  rightLayout->addWidget(questionsView, 3);
  rightLayout->addWidget(Caption(QStringLiteral("&Как увидит ученик:"), studentView, right));
  rightLayout->addWidget(studentView, 3);
  rightLayout->addWidget(Caption(QStringLiteral("&Замечания:"), problemsView, right));
  rightLayout->addWidget(problemsView, 2);
  rightLayout->addWidget(summary);

  auto* splitter = new QSplitter(&page);
  splitter->addWidget(left);
  splitter->addWidget(right);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {saveTestButton, saveTextButton, tryButton, exportButton, publishButton}) {
    buttons->addWidget(button);
  }
  buttons->addStretch();

  auto* layout = new QVBoxLayout(&page);
  layout->addWidget(splitter);
  layout->addWidget(statusLine);
  layout->addLayout(buttons);
}

void TeacherWindow::OrderTestPageTabs() {
  setTabOrder(keyShownAs, sourceText);
  setTabOrder(sourceText, questionsView);
  setTabOrder(questionsView, studentView);
  setTabOrder(studentView, problemsView);
  setTabOrder(problemsView, saveTestButton);
  setTabOrder(saveTestButton, saveTextButton);
  setTabOrder(saveTextButton, tryButton);
  setTabOrder(tryButton, exportButton);
  setTabOrder(exportButton, publishButton);
}

void TeacherWindow::ConnectActions() {
  connect(openButton, &QPushButton::clicked, this, &TeacherWindow::ChooseAndOpen);
  connect(saveTestButton, &QPushButton::clicked, this, &TeacherWindow::SaveTest);
  connect(saveTextButton, &QPushButton::clicked, this, &TeacherWindow::SaveText);
  connect(tryButton, &QPushButton::clicked, this, &TeacherWindow::TryAsStudent);
  connect(exportButton, &QPushButton::clicked, this, &TeacherWindow::Export);
  connect(publishButton, &QPushButton::clicked, this, &TeacherWindow::PublishForClass);
  const auto shortcut = [this](const QKeySequence& keys, void (TeacherWindow::*action)()) {
    auto* made = new QShortcut(keys, this);
    made->setContext(Qt::WindowShortcut);
    connect(made, &QShortcut::activated, this, action);
  };
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_O), &TeacherWindow::ChooseAndOpen);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &TeacherWindow::SaveTest);
  shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &TeacherWindow::SaveText);
  shortcut(QKeySequence(Qt::Key_F5), &TeacherWindow::TryAsStudent);

  connect(sourceText, &QPlainTextEdit::textChanged, this, [this] {
    if (kind_ == Kind::TextSource) checkPause_.start();
  });
  connect(sourceText->document(), &QTextDocument::modificationChanged, this, &TeacherWindow::UpdateTitle);
  connect(&checkPause_, &QTimer::timeout, this, &TeacherWindow::StartCheck);
  // A save by a word processor replaces the file: the look waits a moment
  // for the new one to be in place.
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this,
          [this] { QTimer::singleShot(300, this, &TeacherWindow::CheckDisk); });
  connect(&diskPoll_, &QTimer::timeout, this, &TeacherWindow::CheckDisk);
  diskPoll_.setInterval(2000);
  diskPoll_.start();
  connect(questionsView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { ShowQuestion(current.row()); });
  connect(problemsView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { ShowProblemWhole(current.row()); });
  connect(keyShownAs, &QComboBox::currentIndexChanged, this, &TeacherWindow::ShowKeyAs);
  connect(problemsView, &QAbstractItemView::activated, this, &TeacherWindow::JumpToProblem);
  connect(problemsView, &QAbstractItemView::doubleClicked, this, &TeacherWindow::JumpToProblem);
}

void TeacherWindow::UpdateRecentFiles() {
  QMenu* menu = recentButton->menu();
  menu->clear();
  for (const QString& file : RecentFiles()) {
    menu->addAction(file, this, [this, file] { OpenFile(file); });
  }
  recentButton->setEnabled(!menu->isEmpty());
}

void TeacherWindow::UpdateTitle() {
  const QString name = kind_ == Kind::None ? QString() : TextFromPath(path_.filename());
  // Only a text source can be edited here, so only it can get the star.
  setWindowTitle(TitleOf(name, kind_ == Kind::TextSource && sourceText->document()->isModified()));
}

// True when there is nothing to lose or the teacher agrees to lose it. Whatever replaces the text
// or closes the window at the teacher's wish must ask here first.
bool TeacherWindow::MayDropEdits() {
  if (kind_ != Kind::TextSource || !sourceText->document()->isModified()) return true;
  return dialogs_.Confirm(
      kProgramTitle,
      QStringLiteral("Текст «%1» изменён и не сохранён. Отбросить изменения?").arg(TextFromPath(path_.filename())));
}

void TeacherWindow::ChooseAndOpen() {
  const QString start = kind_ == Kind::None ? QString() : TextFromPath(path_.parent_path());
  const std::optional<QString> chosen =
      dialogs_.ChooseFile({FileChoice::Open, QStringLiteral("Открыть тест или источник"), start, OpenFilters()});
  if (chosen) OpenFile(*chosen);
}

// The question comes before anything changes. After a refusal, or a file that cannot be read, the
// file open until now stays open with its edits.
bool TeacherWindow::OpenFile(const QString& path) {
  if (!MayDropEdits()) return false;
  statusLine->clear();
  return Read(path, false);
}

// Takes the file as it is on disk for the known state. It has to follow each read of the file and
// each write of it from here, or CheckDisk would take our own save for another program's.
void TeacherWindow::NoteDiskState() {
  const QFileInfo file(TextFromPath(path_));
  seenModified_ = file.lastModified();
  seenSize_ = file.exists() ? file.size() : -1;
  // Added anew each time, even for the same path: a watcher drops a file that was replaced, and
  // the next change would go unseen.
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  if (file.exists()) watcher_.addPath(file.absoluteFilePath());
}

void TeacherWindow::CheckDisk() {
  // While the question is on screen, its answer is for every change since;
  // while a work is done aside, the next look is after it.
  if (kind_ == Kind::None || askingAboutDisk_ || busy_) return;
  const QFileInfo file(TextFromPath(path_));
  if (!file.exists()) return;  // being replaced: the new one is looked at next time
  if (file.lastModified() == seenModified_ && file.size() == seenSize_) return;
  NoteDiskState();
  const QString name = TextFromPath(path_.filename());
  if (kind_ == Kind::TextSource && sourceText->document()->isModified()) {
    askingAboutDisk_ = true;
    const bool reread =
        dialogs_.Confirm(kProgramTitle, QStringLiteral("Файл «%1» изменён другой программой, а здесь есть "
                                                       "несохранённые правки. Прочитать файл заново и "
                                                       "отбросить их?")
                                            .arg(name));
    askingAboutDisk_ = false;
    if (!reread) {
      NoteDiskState();  // the changes made while it was asked are kept out too
      statusLine->setText(
          QStringLiteral("Файл «%1» изменён другой программой; здесь оставлены ваши правки.").arg(name));
      return;
    }
  }
  Read(TextFromPath(path_), true);
}

void TeacherWindow::TakeOpened(const fs::path& file, const authoring::OpenedSource& opened, bool again) {
  ++generation_;
  *latest_ = generation_;  // a check of the file before is of no use now
  checkPause_.stop();
  kind_ = KindOf(opened.kind);
  path_ = file;
  form_ = opened.form;
  shownText_.continuedLines = opened.continuedLines;
  if (!again) {
    keyPath_ = kind_ == Kind::Key ? std::optional(file) : std::nullopt;
    tryFolder_.reset();
  }
  NoteDiskState();
  readProblems_ = kind_ == Kind::TextSource ? opened.read.problems : std::vector<Diagnostic>{};
}

// The raw text keeps no-break spaces, which GIFT reads as blanks of their own.
std::string TeacherWindow::Utf8Of(QString raw) {
  raw.replace(QChar::ParagraphSeparator, u'\n');
  raw.replace(QChar::LineSeparator, u'\n');
  return raw.toStdString();
}

// The file's text, while it is not editable, is shared; of an edited one
// only the document's copy is made here: its recoding costs as much again
// on a large text, and is done where the text is wanted, off the window's
// thread.
std::function<std::string()> TeacherWindow::EditedText() const {
  if (fileText_) return [file = fileText_] { return *file; };
  return [raw = sourceText->document()->toRawText()] { return Utf8Of(raw); };
}

fs::path TeacherWindow::DefaultKeyPath() const { return authoring::KeyPathBeside(path_); }

void TeacherWindow::StartCheck() {
  if (kind_ != Kind::TextSource) return;
  checkPause_.stop();
  const int generation = ++generation_;
  *latest_ = generation;
  auto latest = latest_;
  const Checker checker = checker_;
  const fs::path source = path_, key = keyPath_.value_or(DefaultKeyPath());
  checks_.start([this, generation, latest, checker, source, key, text = EditedText()] {
    if (*latest != generation) return;  // a newer edit came first: its check is the one to run
    auto result = std::make_shared<CheckResult>(checker(text(), source, key));
    QMetaObject::invokeMethod(
        this, [this, generation, result] { ApplyCheck(generation, std::move(*result)); }, Qt::QueuedConnection);
  });
}

void TeacherWindow::FinishChecks() {
  FinishOpening();  // the check of a file starts once it is read
  checks_.waitForDone();
  QCoreApplication::sendPostedEvents(this);
}

void TeacherWindow::ApplyCheck(int generation, CheckResult result) {
  if (generation != generation_) return;
  // The check saw the editor's text only, so the problems of reading the file are added here,
  // ahead of its own.
  result.problems.insert(result.problems.begin(), readProblems_.begin(), readProblems_.end());
  ShowResult(result);
  ++checksApplied_;
}

void TeacherWindow::ShowResult(const CheckResult& result) {
  questions_ = result.questions;
  // Numbered as make numbers them, so that a question keeps its number in
  // "Вопросы" and "Замечания" while one before it has an error.
  questionNumbers_ = result.numbers;
  if (questionNumbers_.size() != questions_.size()) {
    questionNumbers_.resize(questions_.size());
    std::iota(questionNumbers_.begin(), questionNumbers_.end(), 1);
  }
  hasErrors_ = authoring::HasErrors(result.problems);
  std::vector<QStringList> rows;
  rows.reserve(questions_.size());
  for (std::size_t i = 0; i < questions_.size(); ++i) rows.push_back(QuestionRow(questions_[i], questionNumbers_[i]));
  questionsModel_->SetRows(std::move(rows));
  std::vector<QStringList> problemRows;
  problemLines_.clear();
  problemTexts_.clear();
  for (const Diagnostic& problem : result.problems) {
    problemRows.push_back(ProblemRow(problem));
    problemLines_.push_back(shownText_.LineOf(problem));
    problemTexts_.push_back(Described(problem));
  }
  SizeRemarkRows(problemRows.size());
  problemsModel_->SetRows(std::move(problemRows));
  summary->setText(QString::fromStdString(authoring::CheckSummary(questions_.size(), result.problems)));
  studentView->clear();
}

// Each row's wrapped text is measured as the rows come in, on the window's
// thread, 0.3 s for 10,000; past kMostRemarksSized every row is two lines
// high, its remark whole in the status line once it is current and to a
// screen reader in its cell.
void TeacherWindow::SizeRemarkRows(std::size_t rows) {
  QHeaderView* header = problemsView->verticalHeader();
  if (rows <= kMostRemarksSized) {
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    return;
  }
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setDefaultSectionSize(2 * problemsView->fontMetrics().lineSpacing() + 8);
}

void TeacherWindow::ShowQuestion(int row) {
  // The row is -1 when no row is current.
  if (row < 0 || static_cast<std::size_t>(row) >= questions_.size()) return;
  QString piece = FromWindows1251(
      authoring::PieceOf(questions_[static_cast<std::size_t>(row)], questionNumbers_[static_cast<std::size_t>(row)]));
  piece.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  studentView->setPlainText(piece);
}

void TeacherWindow::ShowKeyAs(int shownAs) {
  if (kind_ != Kind::Key) return;
  if (shownAs == 0 && keyLayout_.empty()) {
    statusLine->setText(
        QStringLiteral("Этот тест нельзя показать как в документе: его вопросы записаны только в GIFT."));
    keyShownAs->setCurrentIndex(1);
    return;
  }
  // Converted aside: a test's text may be 64 MiB.
  ShownLines shown;
  const std::string& text = shownAs == 0 ? keyLayout_ : keyGift_;
  Aside(QStringLiteral("Текст готовится…"), [&] { shown = ForShowing(QString::fromStdString(text)); });
  ShowText(std::move(shown), QString());
}

// The whole remark, with its file and place, in the status line, which a
// screen reader reads as it changes: the table's column may cut it.
void TeacherWindow::ShowProblemWhole(int row) {
  if (row >= 0 && row < problemTexts_.size()) statusLine->setText(problemTexts_[row]);
}

void TeacherWindow::JumpToProblem(const QModelIndex& index) {
  // The text shown for a test is written from its questions, so the lines its problems name are
  // not lines of this text.
  if (!index.isValid() || kind_ == Kind::Key) return;
  const int line = problemLines_[static_cast<std::size_t>(index.row())];
  // The problem has no place in the text to go to.
  if (line <= 0) return;
  sourceText->GoToLine(line);
  sourceText->setFocus(Qt::OtherFocusReason);
}

void TeacherWindow::ShowFailure(const QString& title, const Diagnostic& failure) {
  dialogs_.ShowError(title, Described(failure));
}

std::optional<fs::path> TeacherWindow::ChooseKeyPath() {
  const std::optional<QString> chosen = dialogs_.ChooseFile({FileChoice::Save,
                                                             QStringLiteral("Сохранить тест"),
                                                             TextFromPath(DefaultKeyPath()),
                                                             {QStringLiteral("Тесты (*.key)")}});
  if (!chosen) return std::nullopt;
  return PathFromText(*chosen);
}

void TeacherWindow::Export() {
  if (kind_ == Kind::None) return;
  // A source's questions beside errors are only some of it: exported, the
  // rest would be lost without a word. A test's own are all of it.
  const QString refused = QStringLiteral("Тест не выгружен");
  if (kind_ == Kind::Key && questions_.empty()) {
    dialogs_.ShowError(kProgramTitle, refused + QStringLiteral(": сначала исправьте ошибки."));
    return;
  }
  if (kind_ != Kind::Key && !QuestionsToExport(refused)) return;
  const std::optional<QString> chosen = dialogs_.ChooseFile(
      {FileChoice::Save,
       QStringLiteral("Экспорт"),
       TextFromPath(fs::path(path_).replace_extension(".gift")),
       {QStringLiteral("GIFT (*.gift)"), QStringLiteral("Aiken (*.txt)"), QStringLiteral("Документ Word (*.docx)"),
        QStringLiteral("Документ OpenDocument (*.odt)")}});
  if (!chosen) return;
  const fs::path target = PathFromText(*chosen);
  const QString suffix = QFileInfo(*chosen).suffix().toLower();
  const auto format = suffix == QLatin1String("txt")    ? authoring::ExportFormat::Aiken
                      : suffix == QLatin1String("docx") ? authoring::ExportFormat::Docx
                      : suffix == QLatin1String("odt")  ? authoring::ExportFormat::Odt
                                                        : authoring::ExportFormat::Gift;
  // The text may have changed while the dialog was open: what is written
  // is the text as it is now, checked again.
  const std::optional<std::vector<authoring::Question>> questions =
      kind_ == Kind::Key ? std::optional(questions_) : QuestionsToExport(refused);
  if (!questions) return;
  authoring::ExportedText written;
  std::optional<Diagnostic> failure;
  Aside(QStringLiteral("Тест выгружается…"),
        [&, key = kind_ == Kind::Key, path = path_, title = TextFromPath(path_.stem()).toStdString()] {
          written = authoring::ExportQuestions(*questions, format, title);
          if (!written.text) return;
          if (key) {
            failure = authoring::SaveExported(*written.text, target, path);
          } else {
            const files::FileToWrite file{
                .target = target, .bytes = *written.text, .createErrorName = {}, .createFolder = false};
            failure = authoring::WriteWhole({&file, 1}, {&path, 1});
          }
        });
  if (!written.text) {
    dialogs_.ShowError(kProgramTitle, QString::fromStdString(written.refused->why));
    return;
  }
  if (failure) return ShowFailure(kProgramTitle, *failure);
  statusLine->setText(QStringLiteral("Тест выгружен: %1").arg(*chosen));
}

void TeacherWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Only the first item counts, here and in dropEvent: of several files dropped at once one is
  // opened, and a link to a web page is not accepted.
  if (event->mimeData()->hasUrls() && event->mimeData()->urls().front().isLocalFile()) event->acceptProposedAction();
}

void TeacherWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.front().isLocalFile()) return;
  event->acceptProposedAction();
  OpenFile(urls.front().toLocalFile());
}

void TeacherWindow::closeEvent(QCloseEvent* event) {
  if (MayDropEdits()) {
    event->accept();
  } else {
    // An ignored event keeps the window open, with the edits in it.
    event->ignore();
  }
}

}  // namespace quiz::teacher
