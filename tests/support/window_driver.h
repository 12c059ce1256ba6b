// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Drives the real window the way a student does: clicks, typing and
// selecting options, with the modal dialogs answered by a script so that
// nothing blocks.

#include <QApplication>
#include <QtTest>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "programs/program_settings.h"
#include "window/dialogs.h"
#include "window/form1.h"

namespace quiz::testing {

using window::Dialogs;
using window::FileDialogKind;
using window::FileDialogStart;
using window::TForm1;

inline const QString kSampleKey = QStringLiteral(QUIZ_EXAMPLES_DIR "/geography.key");
// The right letters of the sample test, question 1 first.
inline const QString kSampleAnswers = QStringLiteral("бвагавбгабвг");

class ScriptedDialogs : public Dialogs {
 public:
  std::optional<QString> ChooseFile(FileDialogKind kind, const FileDialogStart& start) override {
    asked.push_back({kind, start});
    if (answers.empty() || !answers.front()) {
      if (!answers.empty()) answers.pop_front();
      return std::nullopt;
    }
    const QString answer = *answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowMessage(const QString& title, const QString& text) override { messages.push_back({title, text}); }
  void ShowError(const QString& title, const QString& text) override { errors.push_back({title, text}); }
  std::optional<QString> AskName(const QString&, const QString& lastName) override {
    ++namesAsked;
    namesOffered.push_back(lastName);
    if (names.empty()) return lastName;  // Enter keeps the name offered
    const QString name = names.front();
    names.pop_front();
    return name;
  }

  std::deque<std::optional<QString>> answers;
  std::vector<std::pair<FileDialogKind, FileDialogStart>> asked;
  std::vector<std::pair<QString, QString>> messages;
  std::vector<std::pair<QString, QString>> errors;
  std::deque<QString> names;
  int namesAsked = 0;
  std::vector<QString> namesOffered;  // the name each dialog was opened with
};

inline quiz::window::FormSettings SettingsOf(const QString& program) {
  return program == QLatin1String("exam") ? quiz::programs::ExamSettings() : quiz::programs::TrainingSettings();
}

struct Window {
  explicit Window(const QString& program) : form(SettingsOf(program), dialogs, QStringLiteral("Title")) {
    form.show();
    QApplication::setActiveWindow(&form);
    if (!QTest::qWaitForWindowExposed(&form)) qWarning("window not exposed");
  }
  void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  void Load(const std::optional<QString>& keyPath) {
    dialogs.answers.push_back(keyPath);
    Click(form.Button5);
  }
  void Type(QLineEdit* box, const QString& text) {
    box->selectAll();
    QTest::keyClicks(box, text);
  }
  void Start(const QString& numbers) {
    Type(form.Edit2, numbers);
    Click(form.Button3);
  }
  // Selects the option of a letter, or none for an empty letter, and presses
  // "След. вопрос".
  void Answer(QChar letter) {
    const QList<QRadioButton*> options = {form.Ra1, form.Ra2, form.Ra3, form.Ra4};
    const qsizetype index = QStringLiteral("абвг").indexOf(letter);
    if (index >= 0) Click(options[index]);
    Click(form.Button2);
  }

  ScriptedDialogs dialogs;
  TForm1 form;
};

}  // namespace quiz::testing
