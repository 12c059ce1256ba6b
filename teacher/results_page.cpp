// SPDX-License-Identifier: GPL-3.0-or-later
#include "teacher/results_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "authoring/messages.h"
#include "authoring/russian_plural.h"
#include "desktop/text_codec.h"
#include "files/printable_text.h"
#include "report/report.h"
#include "report/report_request.h"
#include "teacher/teacher_settings.h"

namespace quiz::teacher {

using desktop::PathFromText;

namespace {

namespace fs = std::filesystem;

constexpr int kShownProblems = 5;
constexpr int kBarWidth = 180;  // of the share of right answers, drawn with its number
// The Russian forms that go with 1, 2 and 5, in that order.
constexpr authoring::NounForms kDamagedWords{"строка журнала не учтена", "строки журнала не учтены",
                                             "строк журнала не учтено"};
constexpr authoring::NounForms kUnreadableWords{"файл или папка не прочитаны", "файла или папки не прочитаны",
                                                "файлов или папок не прочитано"};

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }
// A record's text shown as quiztool quotes it (files/printable_text.h).
QString Quoted(const std::string& utf8) { return QString::fromStdString(files::PrintableText(utf8)); }

// The share of right answers as a bar, its number written beside it, so
// that the number is read as the cell's text.
class BarDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The percentage is parsed back from the cell's text, so the model needs no second role: " %" is
  // cut off and a decimal comma becomes a point. Text that is no number gives 0 and a bar of no
  // width.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString text = index.data().toString();
    const double percent = QString(text).remove(QStringLiteral(" %")).replace(u',', u'.').toDouble();
    QRect bar = option.rect.adjusted(2, 4, -2, -4);
    // A full bar takes 60 % of the width, and the number stands to the right of it. In a cell 180
    // wide the bar has 176 after the insets, so 50 % draws 52 pixels and the number starts at 114.
    bar.setWidth(static_cast<int>(bar.width() * 0.6 * percent / 100));
    painter->fillRect(bar, option.palette.color(QPalette::Highlight));
    QRect label = option.rect.adjusted(static_cast<int>(option.rect.width() * 0.6) + 6, 0, 0, 0);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(label, Qt::AlignVCenter | Qt::AlignLeft, text);
  }
};

QLineEdit* Field(const QString& name, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setAccessibleName(name);
  return field;
}

// Rounded to a whole number, 66.7 becoming "67 %". BarDelegate reads this very format back, so the
// two must change together.
QString Percent(double value) { return QString::number(value, 'f', 0) + QStringLiteral(" %"); }

// Why a report was not written, in the words quiztool uses; each file's
// name printable.
struct RefusalText {
  static std::string Shown(const fs::path& path) { return files::PrintableText(path.string()); }
  std::string operator()(const report::TestNotRead& refused) const {
    return "тест " + Shown(refused.key) + " не прочитать: нужны его ключ и " + Shown(refused.text);
  }
  std::string operator()(const report::TargetRefused& refused) const {
    return Shown(refused.target) + ": " + refused.problem;
  }
  std::string operator()(const report::WorkbookNotMade& refused) const {
    return Shown(refused.target) + ": " + refused.failure;
  }
  std::string operator()(const report::NotWritten& refused) const {
    return Shown(refused.File()) + ": " + authoring::MessageOf(refused.failure);
  }
};

}  // namespace

// Where a read's thread leaves its result: the page while it lives, nothing
// once it is gone, so that a read that ends after the window closed posts
// to no one.
struct ResultsPage::Mailbox {
  // The reading thread looks at the pointer and the page's destructor nulls it, both under the
  // mutex. Each side holds the mailbox by shared_ptr, so it outlives whichever of them ends first.
  explicit Mailbox(ResultsPage* shown) : page(shown) {}
  std::mutex mutex;
  ResultsPage* page;
};

ResultsPage::ResultsPage(TeacherDialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      mailbox_(std::make_shared<Mailbox>(this)),
      look_([](journal::JournalFollower& follower) { return follower.Look(); }),
      makeReport_(report::MakeReport) {
  CreateFilterFields();
  CreateRunsTable();
  CreateReadingLabels();
  CreateAnswersAndQuestions();
  LayOut();
  ConnectCommands();
  refresh_.setInterval(3000);
}

void ResultsPage::CreateFilterFields() {
  folderField = Field(QStringLiteral("Папка журнала"), this);
  chooseFolderButton = new QPushButton(QStringLiteral("Выбрать…"), this);
  testsField = Field(QStringLiteral("Папка тестов"), this);
  testsField->setText(TestsFolderSetting());
  testsField->setPlaceholderText(QStringLiteral("где лежат файлы тестов (.key), чтобы показать начало вопросов"));
  chooseTestsButton = new QPushButton(QStringLiteral("Выбрать…"), this);
  // Two buttons read "Выбрать…": a screen reader tells them apart by their names.
  chooseTestsButton->setAccessibleName(QStringLiteral("Выбрать папку тестов"));
  testFilter = new QComboBox(this);
  sinceField = Field(QStringLiteral("С"), this);
  untilField = Field(QStringLiteral("По"), this);
  sinceField->setPlaceholderText(QStringLiteral("ДД.ММ.ГГГГ"));
  untilField->setPlaceholderText(QStringLiteral("ДД.ММ.ГГГГ"));
  studentField = Field(QStringLiteral("Ученик"), this);
}

void ResultsPage::CreateRunsTable() {
  runs = new RunsModel(this);
  runsView = new QTableView(this);
  runsView->setModel(runs);
  runsView->setAccessibleName(QStringLiteral("Попытки"));
  runsView->setSortingEnabled(true);
  runsView->sortByColumn(0, Qt::AscendingOrder);
  runsView->setSelectionBehavior(QAbstractItemView::SelectRows);
  runsView->setSelectionMode(QAbstractItemView::SingleSelection);
  runsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  runsView->setTabKeyNavigation(false);
  runsView->verticalHeader()->hide();
  runsView->verticalHeader()->setDefaultSectionSize(runsView->fontMetrics().height() + 6);
  // Each column as wide as what it holds (SizeRunsColumns), none stretched
  // to the table's edge.
  runsView->horizontalHeader()->setStretchLastSection(false);
}

// Measured on the first thousand rows, the toolkit's own bound, so that a
// hundred thousand runs cost no more than a class's.
void ResultsPage::SizeRunsColumns() {
  runsView->horizontalHeader()->setResizeContentsPrecision(1000);
  runsView->resizeColumnsToContents();
}

void ResultsPage::CreateReadingLabels() {
  // Its own text says a read is under way, so that a screen reader says
  // why the table is still empty on a slow share.
  readingLabel = new QLabel(this);
  readingLabel->setTextFormat(Qt::PlainText);
  problemsLabel = new QLabel(this);
  // Names from the journal are text, never markup a label would render.
  problemsLabel->setTextFormat(Qt::PlainText);
  problemsLabel->setWordWrap(true);
  problemsLabel->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  // Selectable by keys only once Tab reaches it: a label takes focus by a click alone by default.
  problemsLabel->setFocusPolicy(Qt::StrongFocus);
}

void ResultsPage::CreateAnswersAndQuestions() {
  answersView = new QPlainTextEdit(this);
  answersView->setReadOnly(true);
  answersView->setAccessibleName(QStringLiteral("Ответы попытки"));
  questionStats_ = new RowsModel({QStringLiteral("Вопрос"), QStringLiteral("Верно"), QStringLiteral("Чаще неверный"),
                                  QStringLiteral("Начало текста")},
                                 this);
  questionsView = new QTableView(this);
  questionsView->setModel(questionStats_);
  questionsView->setAccessibleName(QStringLiteral("По вопросам"));
  questionsView->setItemDelegateForColumn(1, new BarDelegate(questionsView));
  questionsView->setColumnWidth(1, kBarWidth);
  questionsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  questionsView->setTabKeyNavigation(false);
  questionsView->verticalHeader()->hide();
  questionsView->horizontalHeader()->setStretchLastSection(true);
  gradesLabel = new QLabel(this);
  gradesLabel->setTextFormat(Qt::PlainText);
  gradesLabel->setTextInteractionFlags(Qt::TextSelectableByKeyboard);
  gradesLabel->setFocusPolicy(Qt::StrongFocus);
  saveReportButton = new QPushButton(QStringLiteral("Сохранить отчёт…"), this);
  for (QPushButton* button : {chooseFolderButton, saveReportButton}) button->setAccessibleName(button->text());
  // Each column as wide as its heading and what it holds; the text takes the rest.
  questionsView->horizontalHeader()->setResizeContentsPrecision(1000);
}

// The folders' rows above the filters' row, each field after its caption.
void ResultsPage::LayOutFilters(QBoxLayout* page) {
  const auto folderRow = [this, page](const QString& caption, QLineEdit* field, QPushButton* button) {
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(caption, this);
    label->setBuddy(field);
    row->addWidget(label);
    row->addWidget(field, 1);
    row->addWidget(button);
    page->addLayout(row);
  };
  folderRow(QStringLiteral("&Папка журнала:"), folderField, chooseFolderButton);
  folderRow(QStringLiteral("Папк&а тестов:"), testsField, chooseTestsButton);

  auto* filters = new QHBoxLayout;
  const auto add = [this, filters](const QString& caption, QWidget* field, int stretch) {
    auto* label = new QLabel(caption, this);
    label->setBuddy(field);
    filters->addWidget(label);
    filters->addWidget(field, stretch);
  };
  add(QStringLiteral("&Тест:"), testFilter, 2);
  add(QStringLiteral("&С:"), sinceField, 1);
  add(QStringLiteral("П&о:"), untilField, 1);
  add(QStringLiteral("&Ученик:"), studentField, 2);
  page->addLayout(filters);
}

// The chosen run's answers beside the questions and grades.
QWidget* ResultsPage::LayOutLower() {
  auto* lower = new QSplitter(this);
  const auto box = [lower](const QString& caption, QWidget* shown) {
    auto* widget = new QWidget(lower);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(caption, widget);
    label->setBuddy(shown);
    layout->addWidget(label);
    layout->addWidget(shown);
    lower->addWidget(widget);
    return layout;
  };
  box(QStringLiteral("Ответы попыт&ки:"), answersView);
  box(QStringLiteral("По &вопросам:"), questionsView)->addWidget(gradesLabel);
  return lower;
}

// Top to bottom as the page reads: the filters, the runs, the lower part, the button.
void ResultsPage::LayOut() {
  auto* layout = new QVBoxLayout(this);
  LayOutFilters(layout);
  QWidget* lower = LayOutLower();
  auto* runsCaption = new QLabel(QStringLiteral("Поп&ытки:"), this);
  runsCaption->setBuddy(runsView);
  layout->addWidget(runsCaption);
  layout->addWidget(runsView, 3);
  layout->addWidget(readingLabel);
  layout->addWidget(problemsLabel);
  layout->addWidget(lower, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(saveReportButton);
  buttons->addStretch();
  layout->addLayout(buttons);
}

void ResultsPage::ConnectCommands() {
  connect(chooseFolderButton, &QPushButton::clicked, this, &ResultsPage::ChooseFolder);
  connect(chooseTestsButton, &QPushButton::clicked, this, &ResultsPage::ChooseTestsFolder);
  connect(testsField, &QLineEdit::editingFinished, this, [this] {
    if (testsField->isModified()) TakeTestsFolder(testsField->text());
    testsField->setModified(false);
  });
  connect(folderField, &QLineEdit::editingFinished, this, [this] {
    if (folderField->isModified()) OpenFolder(folderField->text());
    folderField->setModified(false);
  });
  connect(testFilter, &QComboBox::currentIndexChanged, this, &ResultsPage::ApplyFilter);
  for (QLineEdit* field : {sinceField, untilField, studentField}) {
    connect(field, &QLineEdit::textChanged, this, &ResultsPage::ApplyFilter);
  }
  connect(runsView, &QAbstractItemView::activated, this, &ResultsPage::ShowRun);
  connect(runsView->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &ResultsPage::ShowRun);
  connect(saveReportButton, &QPushButton::clicked, this, &ResultsPage::SaveReport);
  connect(&refresh_, &QTimer::timeout, this, &ResultsPage::Refresh);
}

// A thread that ends later finds a null page and posts nothing; a result already posted is
// discarded by Qt together with its receiver. The lock is released at the end of the body, before
// mailbox_ itself goes.
ResultsPage::~ResultsPage() {
  // Only as long as a result is being posted, never for a read itself.
  const std::lock_guard lock(mailbox_->mutex);
  mailbox_->page = nullptr;
}

void ResultsPage::ChooseFolder() {
  const std::optional<QString> chosen = dialogs_.ChooseFolder(QStringLiteral("Папка журнала"), folderField->text());
  if (!chosen) return;
  RememberJournalFolder(*chosen);
  OpenFolder(*chosen);
}

void ResultsPage::ChooseTestsFolder() {
  const std::optional<QString> chosen = dialogs_.ChooseFolder(QStringLiteral("Папка тестов"), testsField->text());
  if (chosen) TakeTestsFolder(*chosen);
}

void ResultsPage::TakeTestsFolder(const QString& folder) {
  testsField->setText(folder);
  RememberTestsFolder(folder);
  UpdateStatistics();
}

// Where a test's question texts are looked for, as quiztool's --tests and
// --test look: the tests' folder, then the folder of the key the runs name.
std::vector<fs::path> ResultsPage::TextFoldersOf(const QString& key) const {
  std::vector<fs::path> folders;
  if (const QString tests = testsField->text().trimmed(); !tests.isEmpty()) folders.push_back(PathFromText(tests));
  if (!key.isEmpty()) folders.push_back(PathFromText(key).parent_path());
  return folders;
}

void ResultsPage::OpenFolder(const QString& folder) {
  folderField->setText(folder);
  // A new follower rather than a reset one: a thread may still be reading with the old one, which
  // its own shared_ptr keeps alive.
  follower_ = std::make_shared<journal::JournalFollower>(PathFromText(folder));
  // Together these two lines abandon a read still under way: its result will carry the old number
  // and be dropped, and the new folder's read can start without waiting for it.
  ++generation_;
  reading_ = false;
  damaged_.clear();
  unreadable_.clear();
  runs->Clear();
  answersView->clear();
  // Before the statistics, which take the chosen test from this list.
  UpdateTests();
  UpdateStatistics();
  ShowProblems();
  StartLook();
  // Restarts the interval if the timer was already running, so the next look comes a full interval
  // after this one.
  refresh_.start();
}

// A tick that falls within a read does nothing, and a later one picks up what was appended
// meanwhile.
void ResultsPage::Refresh() { StartLook(); }

// A look at the journal on a thread of its own, which owns what it reads
// (the follower, shared) and is never waited for: a share that hangs keeps
// its thread, not the window. One look at a time, so that the follower's
// offsets are never raced and a hung share gathers no pile of threads.
void ResultsPage::StartLook() {
  if (!follower_ || reading_) return;
  // Set and cleared on the window's thread alone, so it needs no lock.
  reading_ = true;
  readingLabel->setText(QStringLiteral("Журнал читается…"));
  // The thread gets copies and never `this`, which may be gone before the look returns. The page
  // is reached through the mailbox alone.
  std::thread([follower = follower_, look = look_, mailbox = mailbox_, generation = generation_] {
    // The look is taken before the lock, or a hung share would block the page's destructor. The
    // result sits in a shared_ptr so that the posted call can be copied while the records are
    // moved out once.
    auto read = std::make_shared<journal::JournalsRead>(look(*follower));
    // Held over both the check and the post, so that the page cannot be destroyed between them.
    const std::lock_guard lock(mailbox->mutex);
    if (mailbox->page == nullptr) return;
    // Queued, so that Delivered runs on the page's own thread, where widgets may be touched.
    QMetaObject::invokeMethod(
        mailbox->page, [page = mailbox->page, generation, read] { page->Delivered(generation, std::move(*read)); },
        Qt::QueuedConnection);
  }).detach();
}

void ResultsPage::Delivered(int generation, journal::JournalsRead read) {
  if (generation != generation_) return;  // of a folder no longer open
  // An outdated read must have returned before this line. If folder 1's read ended after folder 2
  // was opened, it would otherwise clear the mark of the read under way and let a second one start
  // on the same follower.
  reading_ = false;
  readingLabel->clear();
  TakeIn(std::move(read));
}

// The result arrives as a queued call on this same thread, so the loop has to process events; a
// plain blocking wait would never see it. It returns at once when no read is under way, and not
// before the look ends when one is.
void ResultsPage::FinishReading() {
  while (reading_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void ResultsPage::FinishSaving() {
  while (saving_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void ResultsPage::TakeIn(journal::JournalsRead read) {
  std::ranges::move(read.damaged, std::back_inserter(damaged_));
  std::ranges::move(read.unreadable, std::back_inserter(unreadable_));
  const bool added = !read.records.empty();
  const bool first = runs->AllRuns().empty();
  if (added) runs->Add(std::move(read.records));
  if (added && first) SizeRunsColumns();
  if (added || follower_ == nullptr) UpdateTests();
  if (added) UpdateStatistics();
  ShowProblems();
}

// "Все тесты", then each test by its file name, with its folder where two
// tests share a name.
void ResultsPage::UpdateTests() {
  std::map<std::string, std::string> pathOfId;
  for (const journal::RunRecord& record : runs->AllRuns()) pathOfId.try_emplace(record.testId, record.test);
  std::map<std::string, int> namesake;
  for (const auto& [id, path] : pathOfId) ++namesake[report::TestTitleOf(path)];
  const QString current = testFilter->currentData().toString();
  const QSignalBlocker quiet(testFilter);
  testFilter->clear();
  testFilter->addItem(QStringLiteral("Все тесты"), QString());
  for (const auto& [id, path] : pathOfId) {
    const std::string title = report::TestTitleOf(path);
    QString shown = Quoted(title);
    if (namesake[title] > 1) shown += QStringLiteral(" (") + Quoted(fs::path(path).parent_path().string()) + u')';
    testFilter->addItem(shown, Text(id));
    testFilter->setItemData(testFilter->count() - 1, Text(path), Qt::UserRole + 1);
  }
  testFilter->setCurrentIndex(std::max(0, testFilter->findData(current)));
}

void ResultsPage::ApplyFilter() {
  report::ReportFilter filter;
  if (const QString id = testFilter->currentData().toString(); !id.isEmpty()) filter.testId = id.toStdString();
  // A date not yet whole sets no limit, so that typing one never hides the runs midway.
  filter.since = report::DateOfFilter(sinceField->text().trimmed().toStdString());
  filter.until = report::DateOfFilter(untilField->text().trimmed().toStdString());
  runs->Filter(filter, studentField->text().trimmed());
  answersView->clear();
  UpdateStatistics();
}

void ResultsPage::UpdateStatistics() {
  const bool chosenTest = !testFilter->currentData().toString().isEmpty();
  const std::vector<journal::RunRecord> shown =
      runs->ShowsAll() && !chosenTest ? std::vector<journal::RunRecord>() : runs->ShownRuns();
  const report::Summary summary = report::Summarise(runs->ShowsAll() ? runs->AllRuns() : shown);
  gradesLabel->setText(QStringLiteral("Оценки: «5» — %1, «4» — %2, «3» — %3, «2» — %4")
                           .arg(summary.grades[3])
                           .arg(summary.grades[2])
                           .arg(summary.grades[1])
                           .arg(summary.grades[0]));
  std::vector<QStringList> rows;
  if (chosenTest) {
    const std::vector<report::TestQuestions> tests =
        report::QuestionsByTest(shown, TextFoldersOf(testFilter->currentData(Qt::UserRole + 1).toString()));
    if (!tests.empty()) {
      std::vector<report::QuestionStats> questions =
          tests.front().exam.empty() ? tests.front().training : tests.front().exam;
      std::ranges::stable_sort(questions, {}, &report::QuestionStats::PercentRight);
      for (const report::QuestionStats& question : questions) {
        rows.push_back({QString::number(question.number), Percent(question.PercentRight()),
                        Quoted(question.commonWrong.value_or("")), Quoted(question.text)});
      }
    }
  }
  questionStats_->SetRows(std::move(rows));
  questionsView->resizeColumnsToContents();
  questionsView->setColumnWidth(1, std::max(questionsView->columnWidth(1), kBarWidth));  // the bar's room
}

void ResultsPage::ShowRun(const QModelIndex& index) {
  if (!index.isValid()) return;
  const journal::RunRecord& run = runs->RunAt(index.row());
  QString text = Quoted(report::WhoOf(run)) + QStringLiteral(", ") + Quoted(report::TestTitleOf(run.test)) +
                 QStringLiteral(", ") + DayFirst(report::DateTimeOf(run)) + u'\n';
  for (std::size_t i = 0; i < run.questions.size(); ++i) {
    text += QStringLiteral("Вопрос №%1: ").arg(run.questions[i]);
    if (i < run.answers.size()) {
      text += Quoted(std::string(run.answers[i])) + QStringLiteral(" — ") +
              (i < run.right.size() && run.right[i] ? QStringLiteral("верно") : QStringLiteral("неверно"));
    } else {
      text += QStringLiteral("не отвечен");
    }
    text += u'\n';
  }
  answersView->setPlainText(text);
}

void ResultsPage::ShowProblems() {
  // Hidden while there is nothing to say, so that Tab never stops on an empty line.
  problemsLabel->setVisible(!damaged_.empty() || !unreadable_.empty());
  if (damaged_.empty() && unreadable_.empty()) {
    problemsLabel->clear();
    return;
  }
  QStringList parts;
  // The totals count everything, though at most five problems are spelled out below.
  if (!damaged_.empty()) parts.push_back(Text(authoring::Counted(damaged_.size(), kDamagedWords)));
  if (!unreadable_.empty()) parts.push_back(Text(authoring::Counted(unreadable_.size(), kUnreadableWords)));
  QString text = parts.join(QStringLiteral(", ")) + u':';
  // Runs one past the limit when something is left out, which is how the ellipsis is decided:
  // exactly five problems end at 5 and get none, a sixth takes it to 6.
  int shown = 0;
  for (const journal::Unreadable& unreadable : unreadable_) {
    if (shown++ == kShownProblems) break;
    text += u'\n' + Text(files::PrintableText(unreadable.path.string())) + QStringLiteral(": ") +
            Text(files::PrintableText(unreadable.reason));
  }
  for (const journal::DamagedLine& damaged : damaged_) {
    // Not == as above: the first loop may already have left the counter at 6. With five unreadable
    // files and one damaged line it comes in at 5, stops here at once and becomes 6, so the
    // ellipsis still appears.
    if (shown++ >= kShownProblems) break;
    text += u'\n' + Text(files::PrintableText(damaged.file.string())) + u':' + QString::number(damaged.line) +
            QStringLiteral(": ") + Text(files::PrintableText(damaged.reason));
  }
  if (shown > kShownProblems) text += QStringLiteral("\n…");
  problemsLabel->setText(text);
}

// The report as `quiztool results` writes it for the same filters: the
// same request, so that the two cannot differ. It reads the journals anew,
// so it is made on a thread of its own as a look is (see StartLook), and
// its outcome comes back by a queued call.
void ResultsPage::SaveReport() {
  if (saving_) return;
  const std::optional<QString> chosen = dialogs_.ChooseFile(
      {FileChoice::Save,
       QStringLiteral("Сохранить отчёт"),
       ReportOffered(),
       {QStringLiteral("Книга Excel (*.xlsx)"), QStringLiteral("CSV (*.csv)"), QStringLiteral("Страница (*.html)")}});
  if (!chosen) return;
  saving_ = true;
  std::thread([make = makeReport_, request = RequestFor(*chosen), mailbox = mailbox_] {
    auto outcome = std::make_shared<const report::ReportOutcome>(make(request));
    const std::lock_guard lock(mailbox->mutex);
    if (mailbox->page == nullptr) return;
    QMetaObject::invokeMethod(
        mailbox->page, [page = mailbox->page, outcome] { page->Saved(*outcome); }, Qt::QueuedConnection);
  }).detach();
}

// "отчёт.xlsx" beside the journal folder, never in it, where a report is refused.
QString ResultsPage::ReportOffered() const {
  const QString folder = QDir::cleanPath(QDir(folderField->text()).absolutePath());
  return QDir(QFileInfo(folder).absolutePath()).filePath(QStringLiteral("отчёт.xlsx"));
}

// The refusal and why, or what had to be cut to fit; nothing when the
// report was written whole.
void ResultsPage::Saved(const report::ReportOutcome& outcome) {
  saving_ = false;
  if (outcome.refusal) {
    dialogs_.ShowError(QStringLiteral("Учитель"),
                       QStringLiteral("Отчёт не сохранён.\n") + Text(std::visit(RefusalText(), *outcome.refusal)));
  } else if (!outcome.warnings.empty()) {
    QString text = QStringLiteral("Отчёт сохранён, но не весь:");
    for (const report::ReportWarning& warning : outcome.warnings) text += u'\n' + Text(warning.text);
    dialogs_.ShowMessage(QStringLiteral("Учитель"), text);
  }
}

// The report of the runs the page shows: its folder, test and whole dates,
// to the file chosen, in the form its extension names.
report::ReportRequest ResultsPage::RequestFor(const QString& file) const {
  report::ReportRequest request;
  request.journals = {PathFromText(folderField->text())};
  if (const QString id = testFilter->currentData().toString(); !id.isEmpty()) {
    request.test = report::ChosenTest{.key = PathFromText(testFilter->currentData(Qt::UserRole + 1).toString()),
                                      .id = id.toStdString()};
  }
  if (const QString tests = testsField->text().trimmed(); !tests.isEmpty()) request.testsFolder = PathFromText(tests);
  request.since = report::DateOfFilter(sinceField->text().trimmed().toStdString());
  request.until = report::DateOfFilter(untilField->text().trimmed().toStdString());
  const QString suffix = QFileInfo(file).suffix().toLower();
  const report::FileForm form = suffix == QLatin1String("csv")    ? report::FileForm::Csv
                                : suffix == QLatin1String("html") ? report::FileForm::Page
                                                                  : report::FileForm::Workbook;
  request.targets = {{form, PathFromText(file)}};
  return request;
}

}  // namespace quiz::teacher
