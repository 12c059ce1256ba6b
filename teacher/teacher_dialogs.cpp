// SPDX-License-Identifier: GPL-3.0-or-later
#include "teacher/teacher_dialogs.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QProcess>
#include <QTreeView>

#include "teacher/open_formats.h"

namespace quiz::teacher {
namespace {

constexpr int kTypeColumn = 2;  // of the dialog's list of files: name, size, type, date

// A box whose text is shown as it is: a file name or a quoted line such as
// "<b>x</b>" would otherwise be taken for markup and shown changed.
QMessageBox::StandardButton AskPlain(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton byDefault) {
  QMessageBox box(icon, title, text, buttons, parent);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(byDefault);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void SetUpFileDialog(QFileDialog& dialog, const FileQuestion& question, QAbstractFileIconProvider* types) {
  dialog.setWindowTitle(question.title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setIconProvider(types);
  dialog.setNameFilters(question.filters);
  // The types are the window's own words, wider than the system's short ones.
  if (auto* files = dialog.findChild<QTreeView*>()) {
    files->header()->setSectionResizeMode(kTypeColumn, QHeaderView::ResizeToContents);
  }
  if (question.kind == FileChoice::Save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(question.start);
  } else {
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(question.start);
  }
}

std::optional<QString> ToolkitTeacherDialogs::ChooseFile(const FileQuestion& question) {
  FormatNamingIconProvider types;
  QFileDialog dialog(parent_);
  SetUpFileDialog(dialog, question, &types);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

std::optional<QString> ToolkitTeacherDialogs::ChooseFolder(const QString& title, const QString& start) {
  const QString chosen = QFileDialog::getExistingDirectory(parent_, title, start, QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

void ToolkitTeacherDialogs::ShowError(const QString& title, const QString& text) {
  AskPlain(parent_, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void ToolkitTeacherDialogs::ShowMessage(const QString& title, const QString& text) {
  AskPlain(parent_, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool ToolkitTeacherDialogs::Confirm(const QString& title, const QString& text) {
  return AskPlain(parent_, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

bool StartDetached(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

}  // namespace quiz::teacher
