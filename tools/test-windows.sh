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
ctest --preset windows
echo "== windows: the installer, and one exam of the installed exam.exe by keys (build/windows/exam-under-wine.png)"
tools/windows-installer-check.sh build/windows/training-exam-setup-*.exe build/windows/exam-under-wine.png
