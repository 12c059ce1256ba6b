#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One whole exam of exam.exe under Wine on a virtual screen, driven by keys
# as a student would (xdotool): the sample test, under a name of Cyrillic
# and CJK that no ANSI code page holds, loaded from the command line,
# questions 1-12, an answer and Enter for each, then a picture of the
# window at the end and the journal's record of the run, naming that key.
# Usage: tools/windows-exam-run.sh BUILD_FOLDER PICTURE.png
# Fails unless the run's record, with its twelve answers and its grade,
# reaches the journal given on the command line.
# With QUIZ_EXAM_THROUGH_SHARE=1 the exam is given no --journal: the lab's
# settings file in C:\ProgramData names the school share as an administrator
# types it in Notepad, \\server\share\journal, and the record must reach it
# there (Wine finds \\server\share in its prefix's dosdevices/unc/).
set -euo pipefail
cd "$(dirname "$0")/.."
sources=$PWD

# On the virtual screen: tools/windows-exam-run.sh --on-screen BUILD PICTURE WORK
if [ "$1" = --on-screen ]; then
  build=$2 picture=$3 work=$4
  # A real window for xdotool, whatever platform the caller set for its own tests.
  export QT_QPA_PLATFORM=windows
  cd "$work"
  # Right answers to the first three, «а» to the rest.
  journal=(--journal "Z:${work//\//\\}\\journal")
  [ "${QUIZ_EXAM_THROUGH_SHARE:-0}" = 1 ] && journal=()
  "$sources/tools/wine-run.sh" "$build/exam.exe" "${journal[@]}" "$key" &
  program=$!
  # Two minutes at most for the window to show, on a loaded machine.
  window=$("$sources/tools/wait-window.sh" '^exam.exe$') ||
    { echo 'windows-exam-run: exam.exe showed no window' >&2; kill "$program"; exit 1; }
  sleep 2  # the first paint, and the focus given to the number box
  xdotool windowfocus "$window"
  xdotool type --delay 100 '1-12'
  xdotool key --delay 200 Return
  for letter in 2 3 1 1 1 1 1 1 1 1 1 1; do
    sleep 0.5
    xdotool key --delay 150 "$letter" Return
  done
  sleep 2
  # The screen, with each of the program's windows put on it from its own
  # capture, in their stacking order: the screen's capture alone shows an
  # error box above the window as a black rectangle.
  xwd -root -silent | xwdtopnm >"$work/screen.pnm" 2>/dev/null
  for shown in $(xdotool search --onlyvisible --class '^exam.exe$'); do
    eval "$(xdotool getwindowgeometry --shell "$shown")"
    xwd -id "$shown" -silent | xwdtopnm >"$work/window.pnm" 2>/dev/null
    if pnmpaste -replace "$work/window.pnm" "$X" "$Y" "$work/screen.pnm" >"$work/pasted.pnm" 2>/dev/null; then
      mv "$work/pasted.pnm" "$work/screen.pnm"
    fi
  done
  pnmtopng "$work/screen.pnm" >"$picture"
  # Alt+F4 closes the window as Windows does; the record is written by then.
  xdotool key alt+F4
  for _ in $(seq 20); do kill -0 "$program" 2>/dev/null || break; sleep 0.5; done
  kill "$program" 2>/dev/null || true
  wait "$program" || true
  exit 0
fi

build=$(realpath "$1")
picture=$(realpath -m "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
key="Контрольная 測驗.key"
mkdir "$work/obj" "$work/journal"
cp examples/geography.key "$work/$key"
cp examples/obj/geography.key.otv "$work/obj/$key.otv"
export key
source tools/windows-env.sh
. tools/process-group.sh
# A Wine session begun elsewhere would hold the screen it began on; one that
# never ends is named rather than waited for.
if ! WINEPREFIX=$QUIZ_WINDOWS_WINE bounded 300 wineserver -w; then
  echo "windows-exam-run: another Wine session of the prefix did not end within 5 minutes" >&2
  exit 1
fi
if [ "${QUIZ_EXAM_THROUGH_SHARE:-0}" = 1 ]; then
  lab="$QUIZ_WINDOWS_WINE/drive_c/ProgramData/training-exam"
  share=$QUIZ_WINDOWS_WINE/dosdevices/unc/server/share
  if [ -e "$lab/training-exam.conf" ] || [ -e "$share" ]; then
    echo "windows-exam-run: the Wine prefix already has a lab settings file or a share" >&2
    exit 1
  fi
  mkdir -p "$lab" "$share/journal"
  printf '[journal]\r\nfolder=\\\\server\\share\\journal\r\n' >"$lab/training-exam.conf"
  trap 'rm -f "$lab/training-exam.conf"; rm -rf "$share" "$work"' EXIT
  rmdir "$work/journal" && records_folder=$share/journal
fi
bounded 600 xvfb-run -a -s "-screen 0 1024x768x24" "$0" --on-screen "$build" "$picture" "$work" ||
  { echo "windows-exam-run: the exam under Wine did not end within 10 minutes" >&2; exit 1; }
# The record is delivered by a process of its own, which may outlast the window.
if ! WINEPREFIX=$QUIZ_WINDOWS_WINE bounded 120 wineserver -w; then
  echo "windows-exam-run: the journal's delivery under Wine did not end within 2 minutes" >&2
  exit 1
fi
records=$(cat "${records_folder:-$work/journal}"/*.jsonl 2>/dev/null || true)
echo "$records"
# Twelve answers, the first three right and two more by chance: 5 of 12,
# grade 2; the key by its name, and the test by the id Linux gives it.
test_id=$(cat examples/geography.key examples/obj/geography.key.otv | sha256sum | cut -c1-64)
for expected in '"answers":\["б","в","а","а","а","а","а","а","а","а","а","а"\]' '"right_count":5' '"grade":2' \
  '"finished":true' '"program":"exam"' "$key\"" "\"test_id\":\"$test_id\""; do
  grep -q "$expected" <<<"$records" || { echo "windows-exam-run: the journal lacks $expected" >&2; exit 1; }
done
