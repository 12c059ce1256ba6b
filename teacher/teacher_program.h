// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The whole of the teacher's program: the application, its window and its
// message loop. `teacher [FILE]` opens a source or a test at start.

namespace quiz::teacher {

int RunTeacherProgram(int argc, char** argv);

}  // namespace quiz::teacher
