// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The modal boxes the window opens. The real ones block in the toolkit's
// dialogs; widget tests put in their own answers instead.

#include <QFileDialog>
#include <QString>
#include <QWidget>
#include <optional>

namespace quiz::window {

enum class FileDialogKind { Open, Save };

// Where a file dialog opens: a folder, and the file offered in it (empty
// for none).
struct FileDialogStart {
  QString folder;
  QString file;
  friend bool operator==(const FileDialogStart&, const FileDialogStart&) = default;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The full path the user chose, or nothing when the dialog was cancelled.
  virtual std::optional<QString> ChooseFile(FileDialogKind kind, const FileDialogStart& start) = 0;
  virtual void ShowMessage(const QString& title, const QString& text) = 0;
  // The error box, with the stop icon; text is shown as it is.
  virtual void ShowError(const QString& title, const QString& text) = 0;
  // Asks for the student's name ("Фамилия и имя"), offering the one typed
  // last, so that Enter keeps it; nothing when cancelled.
  virtual std::optional<QString> AskName(const QString& title, const QString& lastName) = 0;
};

// The toolkit's file dialog as the window uses it: the platform-independent
// one, opening at `start`; the open dialog lists tests first.
void SetUpFileDialog(QFileDialog& dialog, FileDialogKind kind, const FileDialogStart& start);

// The toolkit's own file dialogs and message boxes.
class ToolkitDialogs : public Dialogs {
 public:
  explicit ToolkitDialogs(QWidget* parent) : parent_(parent) {}
  std::optional<QString> ChooseFile(FileDialogKind kind, const FileDialogStart& start) override;
  void ShowMessage(const QString& title, const QString& text) override;
  void ShowError(const QString& title, const QString& text) override;
  std::optional<QString> AskName(const QString& title, const QString& lastName) override;

 private:
  QWidget* parent_;
};

// The text of the error box: a full stop follows a message whose last
// character sorts after ".".
QString ErrorBoxText(const QString& message);

}  // namespace quiz::window
