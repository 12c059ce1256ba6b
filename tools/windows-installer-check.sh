#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installer under Wine, as an administrator would run it silently:
# installs; the Start menu and .key entries are there; the installed
# exam.exe, with only what stands beside it (no build folder on its way),
# takes one whole exam driven by keys (tools/windows-exam-run.sh, picture in
# PICTURE.png); a test's key, of a Cyrillic name, opened as Explorer opens
# it, runs in training; then the uninstaller takes all of it away again.
# Usage: tools/windows-installer-check.sh INSTALLER.exe PICTURE.png
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/windows-env.sh
# A Windows of its own, as fresh as a lab computer's before the install:
# nothing another run or test left in a shared prefix (a lab's settings, a
# share, an earlier install) can make this one pass or fail. Prefixes a
# killed run left behind go at the next run.
if [ "${1:-}" != --open-key ]; then
  find "$QUIZ_WINDOWS_CACHE" -maxdepth 1 -name 'wine-installer.*' -mmin +60 -exec rm -rf {} +
  QUIZ_WINDOWS_WINE=$(mktemp -d "$QUIZ_WINDOWS_CACHE/wine-installer.XXXXXX")
  export QUIZ_WINDOWS_WINE
  remove_prefix() { WINEPREFIX=$QUIZ_WINDOWS_WINE wineserver -k 2>/dev/null || true; rm -rf "$QUIZ_WINDOWS_WINE"; }
  trap remove_prefix EXIT
fi
export WINEPREFIX=$QUIZ_WINDOWS_WINE WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# On a virtual screen: windows-installer-check.sh --open-key KEY opens KEY
# through the registry's entry for .key (start, as Explorer does), answers
# question 1 in the training window it gets, and closes it.
if [ "${1:-}" = --open-key ]; then
  export QT_QPA_PLATFORM=windows
  # In the background: where nothing opens a .key, start waits on its error box.
  wine start /unix "$2" &
  if ! window=$(tools/wait-window.sh '^training.exe$'); then
    echo "windows-installer-check: opening $2 showed no training window" >&2
    wineserver -k
    exit 1
  fi
  sleep 2 # the first paint, and the focus given to the number box
  xdotool windowfocus "$window"
  xdotool type --delay 100 1
  xdotool key --delay 200 Return
  sleep 0.5
  xdotool key --delay 150 2 Return
  sleep 1
  xdotool key alt+F4
  timeout 60 wineserver -w || wineserver -k
  exit 0
fi

installer=$(realpath "$1")
tools/wine-run.sh cmd /c exit 0 # the prefix, made once
unset WINEPATH QT_PLUGIN_PATH
drive_c=$WINEPREFIX/drive_c
folder="$drive_c/Program Files/training-exam"
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Тренировка и Экзамен"
fail() { echo "windows-installer-check: $*" >&2; exit 1; }

# .key another program's before (Keynote's), to be given back.
wine reg add 'HKLM\Software\Classes\.key' /ve /d Keynote.Document /f /reg:64 >/dev/null
wine "$installer" /S
for file in training.exe exam.exe training-exam-deliver.exe Qt6Widgets.dll platforms/qwindows.dll translations/qtbase_ru.qm \
  examples/geography.key examples/obj/geography.key.otv examples/geography.gift LICENSE.txt uninstall.exe; do
  [ -f "$folder/$file" ] || fail "not installed: $file"
done
for entry in Тренировка Экзамен; do [ -f "$menu/$entry.lnk" ] || fail "no Start menu entry $entry"; done
wine reg query 'HKLM\Software\Classes\.key' /ve /reg:64 | grep -q 'TrainingExam\.Key' ||
  fail ".key is not training's"
wine reg query 'HKLM\Software\Classes\TrainingExam.Key\shell\open\command' | grep -q 'training.exe' ||
  fail ".key is not opened by training"
version=$(wine "$folder/exam.exe" --version | tr -d '\r')
[ "$version" = "exam 1.0.0" ] || fail "the installed exam.exe said '$version'"
echo "installed: $(du -sh "$folder" | cut -f1) in $(find "$folder" -type f | wc -l) files; exam.exe says $version"
# Wine's desktop process stays bound to the screen it started on (none
# here): the exam starts a session of its own on its virtual screen.
wineserver -w
# As in a lab: the journal folder is the school share that the computer's
# settings file names, typed as Windows writes it.
QUIZ_WINE_AS_INSTALLED=1 QUIZ_EXAM_THROUGH_SHARE=1 tools/windows-exam-run.sh "$folder" "$2"

# Its run is recorded in the user's own journal, no lab settings being there now.
opened=$(mktemp -d)
trap 'rm -rf "$opened"; remove_prefix' EXIT
mkdir "$opened/obj"
cp examples/geography.key "$opened/география.key"
cp examples/obj/geography.key.otv "$opened/obj/география.key.otv"
wineserver -w
xvfb-run -a -s "-screen 0 1024x768x24" "$0" --open-key "$opened/география.key"
own_journal="$drive_c/users/$(id -un)/AppData/Local/training-exam/journal"
mapfile -t written < <(grep -l -F "${opened#/}/география.key" "$own_journal"/*.jsonl 2>/dev/null || true)
if [ "${#written[@]}" = 0 ] || ! grep -q '"program":"training".*"right":\[true\]' "${written[@]}"; then
  fail "opening a .key did not run it in training (no record of it in $own_journal)"
fi
rm -f "${written[@]}"
echo ".key opened by training: $(basename "$opened")/география.key, question 1 answered"

# A teacher's own test kept among the examples, which the uninstaller must
# leave, and with it the folders on its way; nothing else.
users_test="$folder/examples/obj/мой тест.key.otv"
printf 'своё\r\n' >"$users_test"
wine "$folder/uninstall.exe" /S
# The uninstaller copies itself away and finishes in the background.
wineserver -w
left=$(cd "$drive_c" && find "${folder#"$drive_c"/}" | sort | tr '\n' '|')
[ "$left" = "Program Files/training-exam|Program Files/training-exam/examples|Program Files/training-exam/examples/obj|Program Files/training-exam/examples/obj/мой тест.key.otv|" ] ||
  fail "the uninstaller left other than the teacher's own file: $left"
rm -r "$folder"
[ ! -e "$menu" ] || fail "the uninstaller left the Start menu's folder"
wine reg query 'HKLM\Software\Classes\.key' /ve /reg:64 | grep -q 'Keynote\.Document' ||
  fail "the uninstaller did not give .key back to the program it was"
wine reg delete 'HKLM\Software\Classes\.key' /f /reg:64 >/dev/null
for key in 'Software\Classes\TrainingExam.Key' 'Software\training-exam' \
  'Software\Microsoft\Windows\CurrentVersion\Uninstall\training-exam'; do
  ! wine reg query "HKLM\\$key" /reg:64 >/dev/null 2>&1 || fail "the uninstaller left HKLM\\$key"
done
echo "uninstalled: nothing left but the teacher's own file"
