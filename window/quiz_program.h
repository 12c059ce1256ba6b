#pragma once

// The whole of a quiz program: the application, its window and its message
// loop, until the window is closed.

#include "form_settings.h"

namespace quiz::window {

int RunQuizProgram(int argc, char** argv, const FormSettings& settings);

}  // namespace quiz::window
