#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows program of the build under Wine, as ctest's emulator and
# the Windows tests do: in a Wine prefix of its own under the cache (made
# once, the first caller making it while the others wait), quiet, and with
# the DLLs of Qt, of the libraries and of mingw's runtime found where they
# were built, so that the build folder needs no copies of them.
# With QUIZ_WINE_AS_INSTALLED=1 nothing of the build is put on the program's
# way: it runs on what stands beside it, as an installed copy must.
# Usage: tools/wine-run.sh PROGRAM.exe [ARGUMENT...]
# With QUIZ_WINE_NEEDS_SCREEN=1 (the widget tests) the program gets a Wine
# desktop of its own, named after it, on the screen DISPLAY names: its
# windows are active and focused there whatever other tests show at the
# same time, and Wine draws them without a round trip to the X server for
# each. With no DISPLAY there is no screen to show a window on: the program
# is not run, and the test is skipped saying so (exit 77), or fails under
# CI, where tools/test-windows.sh gives it one.
set -euo pipefail
if [ "${QUIZ_WINE_NEEDS_SCREEN:-0}" = 1 ] && [ -z "${DISPLAY:-}" ]; then
  echo "wine-run: no screen for $(basename "$1")'s windows (DISPLAY is not set): run it through tools/test-windows.sh, or under xvfb-run" >&2
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
source "$(dirname "${BASH_SOURCE[0]}")/windows-env.sh"
export WINEPREFIX=$QUIZ_WINDOWS_WINE WINEDEBUG=-all WINEARCH=win64
# No offer to install Mono or Gecko, which the programs do not use.
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$QUIZ_WINDOWS_CACHE"
(
  flock 9
  [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
  # Qt's messages and QtTest's log go to stderr as on Linux: with no console
  # Qt gives them to a debugger, which Wine drops, and Wine passes on no QT_
  # variable from Linux, so the prefix's own environment sets it (once it is
  # saved in user.reg, no more is asked).
  grep -qs '"QT_FORCE_STDERR_LOGGING"' "$WINEPREFIX/user.reg" ||
    wine reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /d 1 /f >/dev/null 2>&1
) 9>"$QUIZ_WINDOWS_CACHE/wine.lock"

# The desktop is the program's by Wine's settings for that program's name,
# not by `explorer /desktop`, which would lose the program's exit code.
if [ "${QUIZ_WINE_NEEDS_SCREEN:-0}" = 1 ]; then
  program=$(basename "$1")
  desktop=${program%.exe}
  if ! grep -qs "^\"$desktop\"=\"1600x1200\"" "$WINEPREFIX/user.reg"; then
    wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$program\\Explorer" /v Desktop /d "$desktop" /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v "$desktop" /d 1600x1200 /f >/dev/null 2>&1
  fi
fi

[ "${QUIZ_WINE_AS_INSTALLED:-0}" = 1 ] && exec wine "$@"
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
dll_folders=("$QUIZ_WINDOWS_QT/bin" "$QUIZ_WINDOWS_PREFIX/bin"
  "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
  "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")
WINEPATH=""
for folder in "${dll_folders[@]}"; do WINEPATH+="${WINEPATH:+;}$(windows_path "$folder")"; done
export WINEPATH QT_PLUGIN_PATH="$(windows_path "$QUIZ_WINDOWS_QT/plugins")"
exec wine "$@"
