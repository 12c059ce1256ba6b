#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes a picture of each program at start, mid-run and at the end of a run
# on the sample test, and of the open dialog, on the offscreen platform, into
# docs/ (or the folder given).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs}
tools/install-packages.sh test
cmake --preset ci >/dev/null
cmake --build --preset ci --target window_screenshots teacher_screenshots
mkdir -p "$out"
for program in training exam; do
  for state in start mid-run no-option end; do
    QT_QPA_PLATFORM=offscreen build/ci/tests/window_screenshots "$program" "$state" "$out/$program-$state.png"
    echo "$out/$program-$state.png"
  done
done
QT_QPA_PLATFORM=offscreen build/ci/tests/window_screenshots training open-dialog "$out/open-dialog.png"
echo "$out/open-dialog.png"
for page in test key results open-dialog; do
  QT_QPA_PLATFORM=offscreen build/ci/tests/teacher_screenshots "$page" "$out/teacher-$page.png"
  echo "$out/teacher-$page.png"
done
