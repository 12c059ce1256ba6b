// SPDX-License-Identifier: GPL-3.0-or-later
#include "programs/program_settings.h"
#include "window/quiz_program.h"

// Runs the quiz program with the exam's settings and returns its result.
int main(int argc, char** argv) { return quiz::window::RunQuizProgram(argc, argv, quiz::programs::ExamSettings()); }
