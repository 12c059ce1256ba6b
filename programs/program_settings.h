// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings that make each program what it is. Both entry points and the
// widget tests take them from here, so the tests check the real programs.

#include "window/form_settings.h"

namespace quiz::programs {

// training: after every answer the student learns whether it was right, and a
// wrong answer keeps the same question on show until it is answered right.
inline window::FormSettings TrainingSettings() {
  window::FormSettings settings;
  settings.variant = Variant::Training;
  settings.position = {.left = 111, .top = 258};
  settings.windowFontColour = Colour{0, 0, 255};
  settings.feedbackColour = kRed;
  return settings;
}

// exam: no verdicts while the student answers, the log of answers on show,
// and at the end the count of right answers and a grade.
inline window::FormSettings ExamSettings() {
  window::FormSettings settings;
  settings.variant = Variant::Exam;
  settings.position = {.left = 88, .top = 499};
  return settings;
}

}  // namespace quiz::programs
