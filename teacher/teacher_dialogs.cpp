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
  QMessageBox::critical(parent_, title, text);
}

void ToolkitTeacherDialogs::ShowMessage(const QString& title, const QString& text) {
  QMessageBox::information(parent_, title, text);
}

bool ToolkitTeacherDialogs::Confirm(const QString& title, const QString& text) {
  return QMessageBox::question(parent_, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

bool StartDetached(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

}  // namespace quiz::teacher
