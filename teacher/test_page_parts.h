// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pieces the page "Тест" is built of: the rows of its tables of
// questions and of remarks, the tables themselves, a caption over a control.

#include <QLabel>
#include <QStringList>
#include <QTableView>
#include <QWidget>
#include <vector>

#include "authoring/diagnostic.h"
#include "authoring/question.h"
#include "teacher/rows_model.h"

namespace quiz::teacher {

// "№", "Верный", "Начало текста": its number, its right letter and the
// beginning of its text on one line.
QStringList QuestionRow(const authoring::Question& question, int number);

// "Строка" (or "абзац N" of a document), "Вопрос", "Вид", "Замечание".
QStringList ProblemRow(const authoring::Diagnostic& problem);

// What the teacher must fix before the test can be saved or tried: how
// many errors and the first of them, with its place, in one sentence.
QString WhatToFix(const std::vector<authoring::Diagnostic>& problems);

// A refusal of how a file is encoded as the window can act on it: the
// window has no option to name an encoding, so its advice is to save the
// file in UTF-8, where the command line's names --encoding.
QString WithTheWindowsAdvice(QString message);

// A table of rows chosen whole, one at a time, never edited; named for a
// screen reader.
QTableView* TableOf(RowsModel* model, const QString& name, QWidget* parent);

// A label over a control that names it for the eye; the control carries
// the same name for a screen reader.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent);

}  // namespace quiz::teacher
