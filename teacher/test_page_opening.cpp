// SPDX-License-Identifier: GPL-3.0-or-later
// The test page's opening of a file, on a thread of its own as the results
// page reads the journal: the window repaints and closes while a large
// source or a document is read, and of two opens the later one wins. Its
// text is then shown a piece at a time, for the same reason.

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QSignalBlocker>
#include <mutex>
#include <thread>

#include "authoring/open_source.h"
#include "authoring/word_layout.h"
#include "desktop/text_codec.h"
#include "teacher/shown_lines.h"
#include "teacher/teacher_settings.h"
#include "teacher/teacher_window.h"
#include "teacher/test_page_parts.h"

namespace quiz::teacher {

namespace fs = std::filesystem;
using desktop::PathFromText;
using desktop::TextFromPath;

struct TeacherWindow::OpenMailbox {
  std::mutex mutex;
  TeacherWindow* window = nullptr;
};

// What the thread of a read gives: the file opened, or why not; and, made
// there too, what the editor shows of it and a test's document layout,
// each as long to make as the file is to read.
struct TeacherWindow::ReadFile {
  std::optional<authoring::OpenedSource> opened;
  std::vector<authoring::Diagnostic> refusal;
  ShownLines shown;
  std::string keyLayout;  // empty when the layout cannot hold the test
};

TeacherWindow::ReadFile TeacherWindow::ReadForShowing(const fs::path& file) {
  ReadFile read;
  read.opened = authoring::OpenSource(file, read.refusal);
  if (!read.opened) return read;
  if (read.opened->kind == authoring::SourceKind::Key) {
    // As the teacher would type it in a word processor, where the layout
    // can hold every question; as GIFT otherwise, and by choice.
    const authoring::WordLayoutWritten layout = authoring::WriteWordLayout(read.opened->read.questions);
    if (!layout.refused) read.keyLayout = authoring::WordLayoutText(layout);
  }
  read.shown = ForShowing(QString::fromStdString(read.keyLayout.empty() ? read.opened->utf8 : read.keyLayout));
  return read;
}

bool TeacherWindow::Read(const QString& path, bool again) {
  const fs::path file = PathFromText(QFileInfo(path).absoluteFilePath());
  if (!opens_) {
    opens_ = std::make_shared<OpenMailbox>();
    opens_->window = this;
  }
  const int generation = ++openGeneration_;
  opening_ = true;
  statusLine->setText(QStringLiteral("Файл «%1» читается…").arg(TextFromPath(file.filename())));
  std::thread([mailbox = opens_, generation, file, again] {
    auto read = std::make_shared<ReadFile>(ReadForShowing(file));
    const std::lock_guard lock(mailbox->mutex);
    if (mailbox->window == nullptr) return;
    QMetaObject::invokeMethod(
        mailbox->window,
        [window = mailbox->window, generation, file, again, read] {
          window->Opened(generation, file, again, std::move(*read));
        },
        Qt::QueuedConnection);
  }).detach();
  return true;
}

void TeacherWindow::Opened(int generation, const fs::path& file, bool again, ReadFile read) {
  if (generation != openGeneration_) return;  // a later open came after it
  if (busy_) {
    // Shown once the work is done, which was given the text before it.
    auto kept = std::make_shared<ReadFile>(std::move(read));
    afterAside_ = [this, generation, file, again, kept] { Opened(generation, file, again, std::move(*kept)); };
    return;
  }
  opening_ = false;
  statusLine->clear();
  if (!read.opened) {
    dialogs_.ShowError(kProgramTitle,
                       WithTheWindowsAdvice(QString::fromStdString(authoring::Format(read.refusal.front()))));
    return;
  }
  TakeOpened(file, *read.opened, again);
  const QString name = TextFromPath(file.filename());
  if (!again) {
    RememberRecentFile(TextFromPath(file));
    UpdateRecentFiles();
  }
  ShowOpened(std::move(read),
             again ? QStringLiteral("Файл «%1» изменён другой программой и прочитан заново.").arg(name) : QString());
  UpdateTitle();
}

// A text source's check starts at once, of the text as read: the check
// needs no editor, and the text cannot be edited before it is shown whole.
void TeacherWindow::ShowOpened(ReadFile read, const QString& said) {
  authoring::OpenedSource& opened = *read.opened;
  fileText_.reset();
  tooLargeToEdit_ = brokenLines_ = false;
  if (kind_ == Kind::Key) {
    keyLayout_ = std::move(read.keyLayout);
    keyGift_ = std::move(opened.utf8);
    const QSignalBlocker quiet(keyShownAs);
    keyShownAs->setCurrentIndex(keyLayout_.empty() ? 1 : 0);
  } else if (kind_ == Kind::TextSource) {
    shownLength_ = read.shown.length;
    brokenLines_ = read.shown.Broken();
    tooLargeToEdit_ = shownLength_ > largestEditable_ || brokenLines_;
    fileText_ = std::make_shared<const std::string>(std::move(opened.utf8));
  }
  ShowKindControls();
  ShowText(std::move(read.shown), said);
  if (kind_ == Kind::TextSource) {
    StartCheck();
  } else {
    ShowResult(opened.read);
  }
}

// Shown a piece at a turn of the event loop, read-only meanwhile, the
// status line saying so until it is whole.
void TeacherWindow::ShowText(ShownLines shown, const QString& said) {
  SetEditable(false);
  sourceText->SetContinuations(std::move(shown.continuations));
  pieces_->Show(std::move(shown.text), [this, said] { TextShown(said); });
  if (pieces_->Showing()) statusLine->setText(ShowingNote());
}

QString TeacherWindow::WhyNotEditable() const {
  const QLocale russian(QLocale::Russian);
  const QString elsewhere =
      QStringLiteral(" Правьте его в текстовом редакторе и сохраните там; здесь он будет прочитан заново.");
  if (brokenLines_) {
    return QStringLiteral(
               "В тексте есть строки длиннее %1 знаков: здесь он только показан, а такие строки — "
               "частями по %2 знаков, без номеров у продолжений.")
               .arg(russian.toString(kLongestEditableLine), russian.toString(kShownLinePiece)) +
           elsewhere;
  }
  return QStringLiteral(
             "Текст слишком длинный, чтобы править его здесь (знаков в нём: %1, а можно не больше %2), "
             "и здесь он только показан.")
             .arg(russian.toString(shownLength_), russian.toString(largestEditable_)) +
         elsewhere;
}

// Read-only, its caret still moves by the keys and a screen reader reads
// the line it is on: the toolkit's read-only editor only scrolls.
void TeacherWindow::SetEditable(bool editable) {
  sourceText->setReadOnly(!editable);
  if (!editable) sourceText->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
}

QString TeacherWindow::ShowingNote() const {
  return QStringLiteral("Текст «%1» показывается…").arg(TextFromPath(path_.filename()));
}

void TeacherWindow::TextShown(const QString& said) {
  if (kind_ == Kind::TextSource && !tooLargeToEdit_) {
    fileText_.reset();  // the editor holds it now, to be edited
    SetEditable(true);
  }
  // Whatever else the status line says by now is left to be read.
  if (!said.isEmpty() || statusLine->text() == ShowingNote()) statusLine->setText(said);
}

// What can be done with the file depends on what it is: a document is
// edited in its word processor, a test's text is saved as a new source, a
// source too large to edit here in a text editor.
void TeacherWindow::ShowKindControls() {
  documentNote->setVisible(kind_ == Kind::Document || tooLargeToEdit_);
  keyShownAs->parentWidget()->setVisible(kind_ == Kind::Key);
  if (kind_ == Kind::Document) {
    documentNote->setText(QStringLiteral(
        "Это документ: правьте его в текстовом процессоре (Word, LibreOffice Writer) и сохраните там; здесь "
        "он будет прочитан заново."));
  } else if (tooLargeToEdit_) {
    documentNote->setText(WhyNotEditable());
  }
  saveTextButton->setText(kind_ == Kind::Key ? QStringLiteral("Сохранить текст как…")
                                             : QStringLiteral("Сохранить текст"));
  saveTextButton->setAccessibleName(saveTextButton->text());
  saveTextButton->setEnabled(kind_ != Kind::Document && !tooLargeToEdit_);
  saveTestButton->setEnabled(kind_ != Kind::Key);
}

void TeacherWindow::FinishOpening() {
  while (opening_ || pieces_->Showing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Only as long as a file's read is being posted, never for a read itself.
void TeacherWindow::ForgetOpens() {
  if (!opens_) return;
  const std::lock_guard lock(opens_->mutex);
  opens_->window = nullptr;
}

}  // namespace quiz::teacher
