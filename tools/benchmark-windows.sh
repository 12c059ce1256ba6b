#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build beside the Linux one, in one run on one virtual screen:
# the time from a program's start to its window shown with the sample test
# loaded, for exam.exe under Wine and for exam and training on Linux,
# started in turn so that a noisy machine weighs on all alike; and the
# sizes of the installer and of what it installs.
# Usage: tools/benchmark-windows.sh [runs, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
if [ "${1:-}" = --on-screen ]; then
  runs=$2
  cd examples
  # Seconds from the start until a window of class $1 is shown; the program goes then.
  shown_after() {
    local class=$1 start program
    shift
    start=$(date +%s.%N)
    "$@" geography.key >/dev/null 2>&1 &
    program=$!
    timeout 120 xdotool search --sync --onlyvisible --class "$class" >/dev/null
    echo "$(date +%s.%N) - $start" | bc
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    WINEPREFIX=$QUIZ_WINDOWS_WINE wineserver -w 2>/dev/null || true
  }
  median() { sort -n | awk '{ all[NR] = $1 } END { print all[int((NR + 1) / 2)] }'; }
  for _ in $(seq "$runs"); do
    echo "wine $(QT_QPA_PLATFORM=windows shown_after '^exam.exe$' ../tools/wine-run.sh ../build/windows/exam.exe)"
    echo "exam $(QT_QPA_PLATFORM=xcb shown_after '^exam$' ../build/release/programs/exam)"
    echo "training $(QT_QPA_PLATFORM=xcb shown_after '^training$' ../build/release/programs/training)"
  done >/tmp/benchmark-windows.$$
  for program in wine exam training; do
    printf '%-36s %.2f s\n' "$(case $program in wine) echo "exam.exe under Wine" ;; *) echo "$program on Linux" ;; esac)" \
      "$(awk -v p="$program" '$1 == p { print $2 }' /tmp/benchmark-windows.$$ | median)"
  done
  rm -f /tmp/benchmark-windows.$$
  exit 0
fi

source tools/windows-env.sh
tools/build-windows.sh installer >/dev/null
cmake --preset release >/dev/null && cmake --build --preset release --target training exam >/dev/null
echo "== start to the window shown with the sample test, median of $runs"
# The prefix made and Wine's files read once, as on a computer in use.
tools/wine-run.sh build/windows/exam.exe --version >/dev/null
WINEPREFIX=$QUIZ_WINDOWS_WINE wineserver -w  # that session knew no screen
xvfb-run -a -s "-screen 0 1024x768x24" "$0" --on-screen "$runs"
echo "== sizes"
du -h build/windows/training-exam-setup-*.exe | awk '{ print "installer: " $1 }'
echo "installed: $(du -sh build/windows/stage | cut -f1) in $(find build/windows/stage -type f | wc -l) files (and the uninstaller)"
