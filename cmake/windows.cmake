# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build (preset "windows", tools/build-windows.sh): the folders
# that already speak to the system through their platform files, and their
# tests (tests/windows), run under Wine. It grows folder by folder as each
# one is ported; the keeper is Linux's alone (quiztool publish and the
# teacher's "Опубликовать" refuse there).
set(QUIZ_FOLDERS engine files documents authoring journal report keeper quiztool)
set(QUIZ_WINDOW_FOLDERS desktop window teacher)
# The checks of _FORTIFY_SOURCE (on in Release) live in mingw's libssp.
link_libraries($<$<CONFIG:Release>:ssp>)
# The lab's settings file, which the exam reads for exam/protected-only:
# where %PROGRAMDATA% is on every Windows installed as usual.
set(QUIZ_SYSTEM_SETTINGS "C:/ProgramData/training-exam/training-exam.conf" CACHE STRING "The lab's settings file")
