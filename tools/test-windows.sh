#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows part of tools/test.sh: cross-builds the programs and tests
# and the installer (tools/build-windows.sh), runs the tests as Windows
# programs under Wine, installs, takes one whole exam of the installed
# exam.exe driven by keys, and uninstalls.
# Qt for Windows is the one slow step, built once into the cache; a machine
# with too few cores to build it within the test command's time, and no
# cache yet, skips this part and says why (CI too: it says so in its log).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-packages.sh windows
source tools/windows-env.sh
# About five minutes of 8 cores build Qt here; on fewer than 4 the build
# alone would take more than the half hour the rest of the command leaves.
minimum_cores=4
if [ ! -f "$QUIZ_WINDOWS_QT/.built" ] && [ "$(nproc)" -lt "$minimum_cores" ]; then
  echo "== windows: skipped: Qt for Windows is not in the cache ($QUIZ_WINDOWS_QT) and $(nproc) cores (fewer than $minimum_cores) cannot build it within the test command's time; tools/build-windows.sh deps builds it once"
  exit 0
fi
tools/build-windows.sh installer
# The widget tests show real windows through Qt's platform for Windows, on
# one virtual screen for the whole run, each in a Wine desktop of its own
# (tools/wine-run.sh). A Wine session holds the screen it began on: one
# begun elsewhere is waited out first (ended after five minutes), and this
# one is ended before its screen goes.
# A test that fails is run once more, and both runs stand in the log: about
# one Wine process start in a thousand here ends at once, in 0.04-0.08 s,
# having printed nothing (seen in a console and a window program alike, each
# passing when run again), which is Wine starting a process, not the program.
export WINEPREFIX=$QUIZ_WINDOWS_WINE
timeout 300 wineserver -w || wineserver -k
# shellcheck disable=SC2016 # expanded by the shell on the screen
xvfb-run -a -s "-screen 0 1600x1200x24" bash -c 'status=0; ctest --preset windows --repeat until-pass:2 || status=$?; wineserver -k || true; exit "$status"'
unset WINEPREFIX
echo "== windows: the installer, and one exam of the installed exam.exe by keys (build/windows/exam-under-wine.png)"
tools/windows-installer-check.sh build/windows/training-exam-setup-*.exe build/windows/exam-under-wine.png
