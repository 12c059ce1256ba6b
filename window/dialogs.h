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

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The full path the user chose, starting from the one chosen last, or
  // nothing when the dialog was cancelled.
  virtual std::optional<QString> ChooseFile(FileDialogKind kind, const QString& lastPath) = 0;
  virtual void ShowMessage(const QString& title, const QString& text) = 0;
  // The error box, with the stop icon; text is shown as it is.
  virtual void ShowError(const QString& title, const QString& text) = 0;
  // Asks for the student's name ("Фамилия и имя"); nothing when cancelled.
  virtual std::optional<QString> AskName(const QString& title) = 0;
};

// The toolkit's file dialog as the window uses it: the platform-independent
// one, starting from the path chosen last.
void SetUpFileDialog(QFileDialog& dialog, FileDialogKind kind, const QString& lastPath);

// The toolkit's own file dialogs and message boxes.
class ToolkitDialogs : public Dialogs {
 public:
  explicit ToolkitDialogs(QWidget* parent) : parent_(parent) {}
  std::optional<QString> ChooseFile(FileDialogKind kind, const QString& lastPath) override;
  void ShowMessage(const QString& title, const QString& text) override;
  void ShowError(const QString& title, const QString& text) override;
  std::optional<QString> AskName(const QString& title) override;

 private:
  QWidget* parent_;
};

// The text of the error box: a full stop follows a message whose last
// character sorts after ".".
QString ErrorBoxText(const QString& message);

}  // namespace quiz::window
