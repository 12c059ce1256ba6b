// SPDX-License-Identifier: GPL-3.0-or-later
// The test page's saving, trying and export of the pair: made from the text
// as it is now, refused with what to fix while it has errors, before any
// question of where to save it and again after it.

#include <QCoreApplication>
#include <QStandardPaths>

#include "authoring/publishing.h"
#include "authoring/source_file.h"
#include "authoring/source_text.h"
#include "authoring/test_export.h"
#include "desktop/text_codec.h"
#include "keeper/protected_test.h"
#include "teacher/teacher_window.h"
#include "teacher/test_page_parts.h"
#include "teacher/work_aside.h"

namespace quiz::teacher {

namespace fs = std::filesystem;

namespace {

authoring::SourceKind SourceKindOf(TeacherWindow::Kind kind) {
  return kind == TeacherWindow::Kind::Document ? authoring::SourceKind::Document : authoring::SourceKind::TextSource;
}

// training beside this program, else the one on PATH. Looked up by name
// in both places, so that Windows's training.exe is found beside an
// installed teacher.exe, whose folder is on no PATH.
QString TrainingProgram() {
  const QString name = QStringLiteral("training");
  const QString beside = QStandardPaths::findExecutable(name, {QCoreApplication::applicationDirPath()});
  return beside.isEmpty() ? QStandardPaths::findExecutable(name) : beside;
}

}  // namespace

// The pair of the text as it is now, for a key at `key`; nothing, with the
// remarks shown and the first error named after `refused`, while it has errors.
std::optional<authoring::TestPair> TeacherWindow::MadeForSave(const fs::path& key, const QString& refused) {
  CheckResult shown;
  authoring::MadeTest made;
  Aside(QStringLiteral("Тест собирается…"), [&, kind = SourceKindOf(kind_), path = path_, text = EditedText()] {
    authoring::QuestionsRead read = authoring::QuestionsToMake(kind, path, text());
    shown.questions = read.questions;
    shown.numbers = read.numbers;
    made = authoring::MakeTest(std::move(read), key, path);
    authoring::DropNotes(made.problems);
  });
  if (made.pair) return std::move(made.pair);
  shown.problems = std::move(made.problems);
  ShowRefused(std::move(shown), refused);
  return std::nullopt;
}

// The questions of the text as it is now, for export; nothing, with the
// remarks shown and the first error named after `refused`, while it has errors.
std::optional<std::vector<authoring::Question>> TeacherWindow::QuestionsToExport(const QString& refused) {
  authoring::QuestionsRead read;
  Aside(QStringLiteral("Тест собирается…"), [&, kind = SourceKindOf(kind_), path = path_, text = EditedText()] {
    read = authoring::QuestionsToMake(kind, path, text());
  });
  if (!authoring::HasErrors(read.problems) && !read.questions.empty()) return std::move(read.questions);
  CheckResult shown;
  shown.questions = std::move(read.questions);
  shown.numbers = std::move(read.numbers);
  shown.problems = std::move(read.problems);
  authoring::DropNotes(shown.problems);
  ShowRefused(std::move(shown), refused);
  return std::nullopt;
}

// The work done aside, the status line saying what it is meanwhile.
void TeacherWindow::Aside(const QString& doing, const std::function<void()>& work) {
  busy_ = true;
  const QString said = statusLine->text();
  statusLine->setText(doing);
  DoAside(*this, work, beforeWorkAside_);
  statusLine->setText(said);
  busy_ = false;
  if (afterAside_) std::exchange(afterAside_, {})();
}

// The check of the text as it is now shown, its remarks after the file's own.
void TeacherWindow::ShowRefused(CheckResult shown, const QString& refused) {
  shown.problems.insert(shown.problems.begin(), readProblems_.begin(), readProblems_.end());
  ShowResult(shown);
  dialogs_.ShowError(kProgramTitle, refused + QStringLiteral(": ") + WhatToFix(shown.problems));
}

bool TeacherWindow::MakeAndSave(const fs::path& key) {
  const std::optional<authoring::TestPair> pair = MadeForSave(key, QStringLiteral("Тест не сохранён"));
  if (!pair) return false;
  std::optional<authoring::Diagnostic> failure;
  Aside(QStringLiteral("Тест сохраняется…"), [&, path = path_] { failure = authoring::SavePair(*pair, key, path); });
  if (failure) {
    ShowFailure(kProgramTitle, *failure);
    return false;
  }
  return true;
}

void TeacherWindow::SaveTest() {
  if (kind_ != Kind::TextSource && kind_ != Kind::Document) return;
  // A test with errors is refused before the teacher is asked where to save it.
  if (!keyPath_ && !MadeForSave(DefaultKeyPath(), QStringLiteral("Тест не сохранён"))) return;
  const std::optional<fs::path> key = keyPath_ ? keyPath_ : ChooseKeyPath();
  if (!key || !MakeAndSave(*key)) return;
  keyPath_ = key;
  statusLine->setText(
      QStringLiteral("Тест сохранён: %1 (и текст вопросов в папке obj рядом с ним).").arg(desktop::TextFromPath(*key)));
}

void TeacherWindow::TryAsStudent() {
  std::optional<fs::path> key;
  if (kind_ == Kind::Key) {
    key = path_;
  } else if (kind_ != Kind::None) {
    // Tried as it is now, which only a test without errors can be.
    const QString refused = QStringLiteral("Попробовать тест нельзя, пока в нём есть ошибки");
    if (!MadeForSave(keyPath_.value_or(DefaultKeyPath()), refused)) return;
    if (keyPath_) {
      if (MakeAndSave(*keyPath_)) key = keyPath_;
    } else {
      // Not saved yet: the student sees it from a pair of its own.
      tryFolder_ = std::make_unique<QTemporaryDir>();
      const fs::path tried = desktop::PathFromText(tryFolder_->path()) / DefaultKeyPath().filename();
      if (tryFolder_->isValid() && MakeAndSave(tried)) key = tried;
    }
  }
  if (!key) return;
  const QString program = TrainingProgram();
  if (program.isEmpty() || !launcher_(program, {desktop::TextFromPath(*key)})) {
    dialogs_.ShowError(kProgramTitle, QStringLiteral("Не удалось запустить программу training."));
  }
}

void TeacherWindow::PublishForClass() {
  if (kind_ == Kind::None) return;
  const QString refused = QStringLiteral("Тест не опубликован");
  std::optional<fs::path> key;
  if (kind_ == Kind::Key) {
    if (hasErrors_) {
      dialogs_.ShowError(kProgramTitle, refused + QStringLiteral(": сначала исправьте ошибки."));
      return;
    }
    key = path_;
  } else {
    // Published as it is now, which only a saved test without errors can be.
    if (!MadeForSave(keyPath_.value_or(DefaultKeyPath()), refused)) return;
    if (!keyPath_) {
      dialogs_.ShowError(kProgramTitle, refused + QStringLiteral(": сначала сохраните его («Сохранить тест»)."));
      return;
    }
    if (!MakeAndSave(*keyPath_)) return;
    key = keyPath_;
  }
  const std::optional<unsigned> group = keeper::LabGroup();
  if (!group) {
    dialogs_.ShowError(kProgramTitle, refused + QStringLiteral(": ") + QString::fromStdString(keeper::WhyNoLabGroup()) +
                                          QStringLiteral("."));
    return;
  }
  const std::optional<QString> folder =
      dialogs_.ChooseFolder(QStringLiteral("Опубликовать для класса"), desktop::TextFromPath(key->parent_path()));
  if (!folder) return;
  // "Нет" unless the teacher says otherwise: training's verdicts would give
  // away an exam's answers.
  const bool forTraining = dialogs_.Confirm(
      kProgramTitle, QStringLiteral("Разрешить ученикам и тренироваться на этом тесте (программа training)?\n\n"
                                    "Тренировка показывает, верен ли каждый ответ, поэтому на тесте для "
                                    "экзамена её обычно не разрешают: «Нет» — только для экзамена."));
  authoring::Published published;
  Aside(QStringLiteral("Тест публикуется…"), [&, target = desktop::PathFromText(*folder)] {
    published = authoring::PublishTest(*key, target, *group, QUIZ_KEEPER_GROUP, keeper::PublishedKeyMode(forTraining));
  });
  if (published.failure) {
    ShowFailure(kProgramTitle, *published.failure);
    return;
  }
  statusLine->setText(
      QStringLiteral("Тест опубликован для класса: %1; ученики его не прочитают; %2.")
          .arg(desktop::TextFromPath(published.key),
               forTraining ? QStringLiteral("на нём можно и тренироваться") : QStringLiteral("только для экзамена")));
}

void TeacherWindow::SaveText() {
  // A document, and a source too large to edit here, hold no edits of this window's.
  if (!saveTextButton->isEnabled()) return;
  if (kind_ == Kind::TextSource) {
    std::optional<authoring::Diagnostic> failure;
    Aside(QStringLiteral("Текст сохраняется…"), [&, text = EditedText(), form = form_, path = path_] {
      failure = authoring::SaveSourceText(text(), form, path);
    });
    if (failure) {
      ShowFailure(kProgramTitle, *failure);
      return;
    }
    sourceText->document()->setModified(false);
    NoteDiskState();
    statusLine->setText(QStringLiteral("Текст сохранён: %1").arg(desktop::TextFromPath(path_)));
  } else if (kind_ == Kind::Key) {
    // Saved as it is shown: "как в документе" as a .txt, GIFT as a .gift.
    const bool asLayout = keyShownAs->currentIndex() == 0;
    const std::optional<QString> chosen = dialogs_.ChooseFile(
        {FileChoice::Save,
         QStringLiteral("Сохранить текст как"),
         desktop::TextFromPath(fs::path(path_).replace_extension(asLayout ? ".txt" : ".gift")),
         {asLayout ? QStringLiteral("Текст как в документе (*.txt)") : QStringLiteral("Текст теста GIFT (*.gift)")}});
    if (!chosen) return;
    std::optional<authoring::Diagnostic> failure;
    Aside(QStringLiteral("Текст сохраняется…"),
          [&, text = std::string_view(asLayout ? keyLayout_ : keyGift_), target = desktop::PathFromText(*chosen),
           path = path_] { failure = authoring::SaveExported(text, target, path); });
    if (failure) {
      ShowFailure(kProgramTitle, *failure);
      return;
    }
    OpenFile(*chosen);
  }
}

}  // namespace quiz::teacher
