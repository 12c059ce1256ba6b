#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installer under Wine, as an administrator would run it silently:
# installs; the Start menu and .key entries are there; the installed
# exam.exe, with only what stands beside it (no build folder on its way),
# takes one whole exam driven by keys (tools/windows-exam-run.sh, picture in
# PICTURE.png); then the uninstaller takes all of it away again.
# Usage: tools/windows-installer-check.sh INSTALLER.exe PICTURE.png
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/windows-env.sh
installer=$(realpath "$1")
export WINEPREFIX=$QUIZ_WINDOWS_WINE WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
tools/wine-run.sh cmd /c exit 0 # the prefix, made once
unset WINEPATH QT_PLUGIN_PATH
drive_c=$WINEPREFIX/drive_c
folder="$drive_c/Program Files/training-exam"
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Тренировка и Экзамен"
fail() { echo "windows-installer-check: $*" >&2; exit 1; }

wine "$installer" /S
for file in training.exe exam.exe Qt6Widgets.dll platforms/qwindows.dll translations/qtbase_ru.qm \
  examples/geography.key examples/obj/geography.key.otv examples/geography.gift LICENSE.txt uninstall.exe; do
  [ -f "$folder/$file" ] || fail "not installed: $file"
done
for entry in Тренировка Экзамен; do [ -f "$menu/$entry.lnk" ] || fail "no Start menu entry $entry"; done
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

wine "$folder/uninstall.exe" /S
# The uninstaller copies itself away and finishes in the background.
for _ in $(seq 60); do [ -e "$folder" ] || break; sleep 0.5; done
[ ! -e "$folder" ] || fail "the uninstaller left $(find "$folder" | head -n 3 | tr '\n' ' ')"
[ ! -e "$menu" ] || fail "the uninstaller left the Start menu's folder"
for key in 'Software\Classes\TrainingExam.Key' 'Software\Classes\.key' 'Software\training-exam' \
  'Software\Microsoft\Windows\CurrentVersion\Uninstall\training-exam'; do
  ! wine reg query "HKLM\\$key" /reg:64 >/dev/null 2>&1 || fail "the uninstaller left HKLM\\$key"
done
echo "uninstalled: nothing left"
