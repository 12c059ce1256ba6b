#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build beside the Linux one, in one run on one virtual screen:
# the time from a program's start to its window shown with the sample test
# loaded, for exam.exe under Wine and for exam and training on Linux,
# started in turn so that a noisy machine weighs on all alike, medians of
# the runs and their ratios; and the sizes of the installer and of what it
# installs. The window is looked for every 10 ms (xdotool's own --sync looks
# every half second, which would hide a Linux start of 40 ms). exam.exe runs
# as installed, by the installer silently into a Wine prefix of its own, in
# a Wine session kept running through the runs as a computer in use keeps
# one; its first start, which also starts Wine's own processes, is shown
# apart, and so is Wine's start of a program that shows nothing.
# Usage: tools/benchmark-windows.sh [runs, default 10]
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/process-group.sh
source tools/windows-env.sh
runs=${1:-10}
tools/build-windows.sh installer >/dev/null
cmake --preset release >/dev/null && cmake --build --preset release --target training exam >/dev/null
linux_programs=$PWD/build/release/programs
installer=$(find "$PWD/build/windows" -maxdepth 1 -name 'training-exam-setup-*.exe' | head -n 1)

# Its own prefix, made once, so that its session is kept and ended here
# without touching the one the tests run in.
export WINEPREFIX=$QUIZ_WINDOWS_CACHE/wine-benchmark WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1 && wineserver -w; }
wineserver -k 2>/dev/null || true # a session begun elsewhere holds the screen it began on
installed="$WINEPREFIX/drive_c/Program Files/training-exam"
wine "$installer" /S
wineserver -w
echo "== sizes"
echo "installer $(basename "$installer"): $(stat -c %s "$installer") bytes"
echo "installed: $(du -sb "$installed" | cut -f1) bytes in $(find "$installed" -type f | wc -l) files"

scratch=$(mktemp -d)
display=:$((90 + RANDOM % 100))
start_group xvfb Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1
trap 'end_groups; wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
sleep 1
export DISPLAY=$display
cp -r examples/geography.key examples/obj "$scratch/"
mkdir "$scratch/journal"
cd "$scratch"

# Microseconds from starting command $2... to a visible window of class $1;
# the program is ended then, and its window waited out.
shown_after() {
  local class=$1 start end program
  shift
  start=$(date +%s%N)
  "$@" geography.key >/dev/null 2>&1 &
  program=$!
  until xdotool search --onlyvisible --class "$class" >/dev/null 2>&1; do
    kill -0 "$program" 2>/dev/null || { echo "benchmark-windows: $1 ended without a window" >&2; return 1; }
    sleep 0.01
  done
  end=$(date +%s%N)
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  while xdotool search --onlyvisible --class "$class" >/dev/null 2>&1; do sleep 0.01; done
  echo $(((end - start) / 1000))
}
wine_exam() {
  QT_QPA_PLATFORM=windows shown_after '^exam.exe$' wine "$installed/exam.exe" --journal "Z:${scratch//\//\\}\\journal"
}
linux() { QT_QPA_PLATFORM=xcb shown_after "^$1\$" "$linux_programs/$1" --journal "$scratch/journal"; }

wineserver -p # kept running, as a computer in use keeps its session
first_us=$(wine_exam)
linux training >/dev/null # the Linux side's files read once too
for ((i = 0; i < runs; i++)); do
  wine_exam >>wine.us
  linux exam >>exam.us
  linux training >>training.us
  start=$(date +%s%N)
  wine cmd /c exit 0
  echo $((($(date +%s%N) - start) / 1000)) >>nothing.us
done
median() { sort -n "$1" | awk '{ all[NR] = $1 } END { print all[int((NR + 1) / 2)] }'; }
echo "== start to the window shown with the sample test, median of $runs"
awk -v w="$(median wine.us)" -v e="$(median exam.us)" -v t="$(median training.us)" -v f="$first_us" \
  -v n="$(median nothing.us)" 'BEGIN {
  printf "%-44s %8.0f ms\n", "exam.exe under Wine, its session running", w / 1000
  printf "%-44s %8.0f ms\n", "exam on Linux", e / 1000
  printf "%-44s %8.0f ms\n", "training on Linux", t / 1000
  printf "%-44s %8.0f ms\n", "exam.exe under Wine, its first start", f / 1000
  printf "%-44s %8.0f ms\n", "Wine alone: cmd /c exit, no window", n / 1000
  printf "exam.exe under Wine: %.1f x exam on Linux, %.1f x training on Linux\n", w / e, w / t
}'
cd - >/dev/null
wineserver -k
wine "$installed/uninstall.exe" /S
wineserver -w
