// SPDX-License-Identifier: GPL-3.0-or-later
#include "teacher/test_page_parts.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <algorithm>

#include "authoring/russian_plural.h"
#include "authoring/test_pair.h"
#include "desktop/text_codec.h"

namespace quiz::teacher {

using desktop::FromWindows1251;

namespace {

// The beginning of a question's text shown in the list.
constexpr qsizetype kShownBeginning = 60;

// The bytes are cut before they are converted, so a very long question costs no more than 120
// bytes. That is still over the 60 shown, so a cut text is seen as too long: 200 characters become
// 120, then 59 and the ellipsis, 60 in all.
QString Beginning(const std::string& text) {
  QString shown = FromWindows1251(text.substr(0, static_cast<std::size_t>(kShownBeginning) * 2));
  shown.replace(u'\n', u' ');
  if (shown.size() > kShownBeginning) shown = shown.left(kShownBeginning - 1) + u'…';
  return shown;
}

}  // namespace

QStringList QuestionRow(const authoring::Question& question, int number) {
  return {QString::number(number), FromWindows1251(std::string(1, authoring::OptionLetter(question.right))),
          Beginning(question.text)};
}

// WhatToFix reads these cells by position (0 the place, 1 the question, 3 the message), so a
// change of order must be made there too. A line or question of zero or less leaves its cell
// empty.
QStringList ProblemRow(const authoring::Diagnostic& problem) {
  QString place;
  if (problem.line > 0) {
    place = problem.inParagraphs ? QStringLiteral("абзац %1").arg(problem.line) : QString::number(problem.line);
  }
  return {place, problem.question > 0 ? QString::number(problem.question) : QString(),
          problem.severity == authoring::Severity::Error ? QStringLiteral("ошибка") : QStringLiteral("предупреждение"),
          QString::fromStdString(problem.message)};
}

QString WhatToFix(const std::vector<authoring::Diagnostic>& problems) {
  // First in the order of the list, not by line number; warnings before it are passed over.
  const auto first = std::ranges::find(problems, authoring::Severity::Error, &authoring::Diagnostic::severity);
  // Reached without an error too: QuestionsToExport also refuses a file that gave no questions.
  if (first == problems.end()) return QStringLiteral("сначала исправьте ошибки в «Замечаниях»");
  const auto errors = std::ranges::count(problems, authoring::Severity::Error, &authoring::Diagnostic::severity);
  const QStringList row = ProblemRow(*first);
  QString where = row[0].isEmpty() ? QString() : (first->inParagraphs ? row[0] : QStringLiteral("строка ") + row[0]);
  if (!row[1].isEmpty())
    where += (where.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("вопрос ") + row[1];
  // One call with all three values, so that a "%1" inside the message is not taken for a place to
  // fill.
  return QStringLiteral("сначала исправьте ошибки в «Замечаниях» (%1). Первая — %2: %3")
      .arg(QString::fromStdString(authoring::Counted(static_cast<std::uint64_t>(errors), authoring::kErrorWords)),
           where.isEmpty() ? QStringLiteral("в файле") : where, row[3]);
}

QString WithTheWindowsAdvice(QString message) {
  if (!message.contains(QStringLiteral("--encoding"))) return message;
  const QString save = QStringLiteral("сохраните его в кодировке UTF-8");
  // Each way the readers' refusals name the option, as they word it.
  const std::pair<const char*, QString> wordings[] = {
      {R"(укажите --encoding utf-16)", save},
      {R"(;?\s*если текст в [^,;]+, укажите --encoding [^,;]+,\s*или )", QStringLiteral("; ")},
      {R"((?:или )?укажите (?:его |её )?кодировку \(--encoding\)\s*(?:или )?)", QString()},
      {R"(\s*\((?:тогда|или)[^()]*--encoding\))", QString()},
  };
  // Each pattern works on what the one before it left. The first puts in advice that names UTF-8,
  // so the general advice below is not added after it.
  for (const auto& [wording, advice] : wordings) {
    message.replace(QRegularExpression(QString::fromUtf8(wording)), advice);
  }
  message = message.trimmed();
  if (!message.contains(QStringLiteral("UTF-8"))) {
    message += QStringLiteral("; сохраните файл в кодировке UTF-8 (в Блокноте: «Сохранить как», кодировка UTF-8)");
  }
  return message;
}

// The parent owns the view; the view does not own the model, which must be kept alive elsewhere.
QTableView* TableOf(RowsModel* model, const QString& name, QWidget* parent) {
  auto* view = new QTableView(parent);
  view->setModel(model);
  view->setAccessibleName(name);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab goes on to the next control instead of from cell to cell.
  view->setTabKeyNavigation(false);
  view->verticalHeader()->hide();
  // Narrow columns of numbers and letters, the text in the last, which takes
  // the rest: sized once, never measured over every row of a long test.
  view->horizontalHeader()->setDefaultSectionSize(view->fontMetrics().horizontalAdvance(QStringLiteral("Верный")) + 16);
  view->horizontalHeader()->setStretchLastSection(true);
  view->setWordWrap(false);
  return view;
}

// An ampersand in the text makes a shortcut that moves the focus to the buddy.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace quiz::teacher
