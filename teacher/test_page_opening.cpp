// SPDX-License-Identifier: GPL-3.0-or-later
// The test page's opening of a file, on a thread of its own as the results
// page reads the journal: the window repaints and closes while a large
// source or a document is read, and of two opens the later one wins.

#include <QCoreApplication>
#include <QFileInfo>
#include <mutex>
#include <thread>

#include "authoring/open_source.h"
#include "desktop/text_codec.h"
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
    auto refusal = std::make_shared<std::vector<authoring::Diagnostic>>();
    auto opened = std::make_shared<std::optional<authoring::OpenedSource>>(authoring::OpenSource(file, *refusal));
    const std::lock_guard lock(mailbox->mutex);
    if (mailbox->window == nullptr) return;
    QMetaObject::invokeMethod(
        mailbox->window,
        [window = mailbox->window, generation, file, again, opened, refusal] {
          window->Opened(generation, file, again, std::move(*opened), std::move(*refusal));
        },
        Qt::QueuedConnection);
  }).detach();
  return true;
}

void TeacherWindow::Opened(int generation, const fs::path& file, bool again,
                           std::optional<authoring::OpenedSource> opened, std::vector<authoring::Diagnostic> refusal) {
  if (generation != openGeneration_) return;  // a later open came after it
  opening_ = false;
  statusLine->clear();
  if (!opened) {
    dialogs_.ShowError(kProgramTitle, WithTheWindowsAdvice(QString::fromStdString(authoring::Format(refusal.front()))));
    return;
  }
  TakeOpened(file, *opened, again);
  ShowOpened(std::move(*opened));
  UpdateTitle();
  if (again) {
    statusLine->setText(
        QStringLiteral("Файл «%1» изменён другой программой и прочитан заново.").arg(TextFromPath(file.filename())));
  } else {
    RememberRecentFile(TextFromPath(file));
    UpdateRecentFiles();
  }
}

void TeacherWindow::FinishOpening() {
  while (opening_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Only as long as a file's read is being posted, never for a read itself.
void TeacherWindow::ForgetOpens() {
  if (!opens_) return;
  const std::lock_guard lock(opens_->mutex);
  opens_->window = nullptr;
}

}  // namespace quiz::teacher
