// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the student programs look, for their own window and for the teacher's
// "Как увидит ученик", so that a question breaks its lines where a student
// will see them break and the dialogs speak the same Russian.

#include <QCoreApplication>
#include <QFont>

namespace quiz::desktop {

// The design's fonts are not on this platform: ask for them by name and let
// metric-compatible fonts stand in.
void SubstituteDesignFonts();

// Makes the toolkit's own texts, those of the file dialogs above all, and
// its dates and sizes Russian like the rest of the window. False when the
// translation is missing.
[[nodiscard]] bool InstallRussianTranslation(QCoreApplication& application);

// The width of the student programs' question area (Memo1), in pixels.
inline constexpr int kStudentAreaWidth = 617;

// The question area's font in the student programs.
QFont StudentQuestionFont();

}  // namespace quiz::desktop
