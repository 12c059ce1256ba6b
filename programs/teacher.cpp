// SPDX-License-Identifier: GPL-3.0-or-later
#include "teacher/teacher_program.h"

// Hands the command line to RunTeacherProgram and returns its exit code.
int main(int argc, char** argv) { return quiz::teacher::RunTeacherProgram(argc, argv); }
