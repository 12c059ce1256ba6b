// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/dialogs.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

namespace quiz::window {

// Sets up and runs the modal Qt dialogs behind ToolkitDialogs, each built on the stack and gone
// once its call returns. ChooseFile passes a fresh QFileDialog through SetUpFileDialog before
// running it, and both message calls go through ShowBox. A cancelled question comes back as
// nullopt, so callers can tell it from an empty answer.
void SetUpFileDialog(QFileDialog& dialog, FileDialogKind kind, const FileDialogStart& start) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (kind == FileDialogKind::Open) {
    // Any typed name is accepted, so that a missing file is reported as such.
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("Тесты (*.key)"), QStringLiteral("Все файлы (*)")});
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  }
  dialog.setDirectory(start.folder);
  if (!start.file.isEmpty()) dialog.selectFile(start.file);
  // Wide enough that the size, type and date columns show whole; the name
  // takes what is left.
  dialog.resize(780, 460);
  // Found only because the widget dialog was asked for above; a native one has no such child view
  // to adjust.
  if (auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    files->header()->setStretchLastSection(false);
    files->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to follow the call for all sections, which would put column 0 back to fitting its
    // contents.
    files->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  }
}

std::optional<QString> ToolkitDialogs::ChooseFile(FileDialogKind kind, const FileDialogStart& start) {
  QFileDialog dialog(parent_);
  SetUpFileDialog(dialog, kind, start);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
  QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
  // Plain text, so that a "<" in a message or file name is shown and not read as markup.
  box.setTextFormat(Qt::PlainText);
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

}  // namespace

void ToolkitDialogs::ShowMessage(const QString& title, const QString& text) {
  // Unparented, so that it opens centred on the screen.
  ShowBox(nullptr, QMessageBox::NoIcon, title, text);
}

void ToolkitDialogs::ShowError(const QString& title, const QString& text) {
  ShowBox(parent_, QMessageBox::Critical, title, text);
}

std::optional<QString> ToolkitDialogs::AskName(const QString& title, const QString& lastName) {
  QInputDialog dialog(parent_);
  dialog.setWindowTitle(title);
  dialog.setLabelText(QStringLiteral("Фамилия и имя"));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setTextValue(lastName);
  // Selected, so that a new student's typing replaces it.
  if (auto* edit = dialog.findChild<QLineEdit*>()) edit->selectAll();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Trims the ends and collapses inner blanks: "  а   б " becomes "а б". Accepting a blank box
  // gives an empty string, not nullopt.
  return dialog.textValue().simplified();
}

QString ErrorBoxText(const QString& message) {
  // Compares character codes: "!" (0x21) stays bare, while a letter or "?" (0x3F) gets the full
  // stop. The empty check comes first because back() needs a character.
  if (!message.isEmpty() && message.back() > QChar(u'.')) return message + QChar(u'.');
  return message;
}

}  // namespace quiz::window
