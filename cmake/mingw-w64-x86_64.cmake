# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiling for 64-bit Windows with Debian's mingw-w64 compilers.
# The posix flavour is named outright: the win32 one has no std::thread,
# which the journal's delivery and the teacher's window use.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-ranlib CACHE FILEPATH "")

# The Windows libraries built for the programs live under one prefix
# (QUIZ_WINDOWS_PREFIX, and Qt's QUIZ_WINDOWS_QT, given by
# tools/windows-env.sh); headers and
# libraries are looked for there and in mingw's own root, never in the
# build machine's /usr.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
foreach(prefix QUIZ_WINDOWS_PREFIX QUIZ_WINDOWS_QT)
  if(DEFINED ENV{${prefix}})
    list(PREPEND CMAKE_FIND_ROOT_PATH "$ENV{${prefix}}")
  endif()
endforeach()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests run under Wine; Qt's own build runs nothing built.
# The preset "windows" sets CMAKE_CROSSCOMPILING_EMULATOR to Wine.
