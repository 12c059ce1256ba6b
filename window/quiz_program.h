// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The whole of a quiz program: the application, its window and its message
// loop, until the window is closed.

#include "window/form_settings.h"

class QWidget;

namespace quiz::window {

// The arguments may name a key file to open at start, as "Загрузить тест"
// would; a second one or an unknown option is a usage error (exit 2).
// whenShown, if given, is called with the window once it is on the screen;
// the start-up benchmark uses it to stop there.
int RunQuizProgram(int argc, char** argv, const FormSettings& settings, void (*whenShown)(QWidget&) = nullptr);

}  // namespace quiz::window
