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
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/windows-env.sh"
export WINEPREFIX=$QUIZ_WINDOWS_WINE WINEDEBUG=-all WINEARCH=win64
# No offer to install Mono or Gecko, which the programs do not use.
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$QUIZ_WINDOWS_CACHE"
(
  flock 9
  [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
) 9>"$QUIZ_WINDOWS_CACHE/wine.lock"

[ "${QUIZ_WINE_AS_INSTALLED:-0}" = 1 ] && exec wine "$@"
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
dll_folders=("$QUIZ_WINDOWS_QT/bin" "$QUIZ_WINDOWS_PREFIX/bin"
  "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
  "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")
WINEPATH=""
for folder in "${dll_folders[@]}"; do WINEPATH+="${WINEPATH:+;}$(windows_path "$folder")"; done
export WINEPATH QT_PLUGIN_PATH="$(windows_path "$QUIZ_WINDOWS_QT/plugins")"
exec wine "$@"
