// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The modal boxes the teacher's window opens and the programs it starts:
// the real ones block in the toolkit's dialogs, so widget tests put in their
// own answers and a launcher that only records what it was asked.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QFileDialog;
class QAbstractFileIconProvider;

namespace quiz::teacher {

enum class FileChoice { Open, Save };

struct FileQuestion {
  FileChoice kind = FileChoice::Open;
  QString title;
  QString start;  // the folder, or the file offered in it
  QStringList filters;
};

class TeacherDialogs {
 public:
  virtual ~TeacherDialogs() = default;
  // The full path chosen, or nothing when the dialog was cancelled.
  virtual std::optional<QString> ChooseFile(const FileQuestion& question) = 0;
  virtual std::optional<QString> ChooseFolder(const QString& title, const QString& start) = 0;
  virtual void ShowError(const QString& title, const QString& text) = 0;
  virtual void ShowMessage(const QString& title, const QString& text) = 0;
  // A question answered "Да" or "Нет".
  virtual bool Confirm(const QString& title, const QString& text) = 0;
};

// The platform-independent file dialog set up for the question; `types`
// names the files in its column of types, and must outlive it.
void SetUpFileDialog(QFileDialog& dialog, const FileQuestion& question, QAbstractFileIconProvider* types);

// The toolkit's own dialogs, the platform-independent file dialog, in the
// Russian the toolkit's translation gives them.
class ToolkitTeacherDialogs : public TeacherDialogs {
 public:
  explicit ToolkitTeacherDialogs(QWidget* parent) : parent_(parent) {}
  std::optional<QString> ChooseFile(const FileQuestion& question) override;
  std::optional<QString> ChooseFolder(const QString& title, const QString& start) override;
  void ShowError(const QString& title, const QString& text) override;
  void ShowMessage(const QString& title, const QString& text) override;
  bool Confirm(const QString& title, const QString& text) override;

 private:
  QWidget* parent_;
};

// Starts a program with its arguments, not waiting for it; false when it
// could not be started.
using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
bool StartDetached(const QString& program, const QStringList& arguments);

}  // namespace quiz::teacher
