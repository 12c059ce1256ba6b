# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build (preset "windows", tools/build-windows.sh): the folders
# that already speak to the system through the platform layer, and their
# tests, run under Wine. It grows folder by folder as each one is ported.
# The checks of _FORTIFY_SOURCE (on in Release) live in mingw's libssp.
link_libraries($<$<CONFIG:Release>:ssp>)
add_subdirectory(engine)
add_subdirectory(files)
add_subdirectory(journal)
add_subdirectory(keeper)
if(QUIZ_WINDOW)
  find_package(Qt6 6.2 REQUIRED COMPONENTS Widgets Test)
  qt_standard_project_setup()
  add_subdirectory(desktop)
  add_subdirectory(window)
endif()
add_subdirectory(programs)
if(QUIZ_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
# The lab's settings file, which the exam reads for exam/protected-only:
# where %PROGRAMDATA% is on every Windows installed as usual.
set(QUIZ_SYSTEM_SETTINGS "C:/ProgramData/training-exam/training-exam.conf" CACHE STRING "The lab's settings file")
