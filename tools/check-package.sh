#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the packaging: the menu entries and the metainfo validate, the
# Debian package builds with the expected files, and the installed training,
# given the sample test on its command line, starts a range: the heading it
# shows and the question area's text are read back through the accessibility
# bus, as a screen reader would, the text with "\n" line ends.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. tools/process-group.sh

desktop-file-validate packaging/training.desktop packaging/exam.desktop packaging/teacher.desktop
cmake --preset release >/dev/null
cmake --build --preset release --target package
appstreamcli validate --no-net build/release/packaging/*.metainfo.xml

package=$(ls build/release/training-exam_*.deb)
if ! diff -u tests/packaging/expected-files.txt <(dpkg-deb -c "$package" | awk '{print $6}'); then
  echo "the package's files differ from tests/packaging/expected-files.txt" >&2
  exit 1
fi
# Debian's own checker: any error fails; the warnings it leaves are shown.
lintian --fail-on error --tag-display-limit 0 "$package"

stage=$(mktemp -d)
display=:$((200 + RANDOM % 500))
# Xvfb, the buses and the programs each run in a process group of their own
# and end with it (tools/process-group.sh).
cleanup() {
  end_groups
  rm -rf "$stage"
}
trap cleanup EXIT
DESTDIR=$stage cmake --install build/release >/dev/null
start_group xvfb Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1
# On a loaded machine the server, the bus and the program take their time:
# each is waited for (two minutes at most), never given a fixed moment.
python3 - "${display#:}" <<'END' || { echo "Xvfb did not take connections on $display within two minutes" >&2; exit 1; }
import socket, sys, time
deadline = time.monotonic() + 120
while time.monotonic() < deadline:
    try:
        socket.socket(socket.AF_UNIX).connect(f"/tmp/.X11-unix/X{sys.argv[1]}")
        sys.exit(0)
    except OSError:
        time.sleep(0.2)
sys.exit(1)
END
. tools/accessibility-bus.sh
read_back=$(DISPLAY=$display QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  bounded 600 dbus-run-session -- bash -c "$start_accessibility_bus"'
    "$1/usr/bin/training" "$1/usr/share/training-exam/examples/geography.key" >/dev/null 2>&1 &
    program=$!
    /usr/bin/python3 "$2/tests/packaging/drive_window.py" training 1-12
    kill "$program"' bash "$stage" "$root" 2>/dev/null)
heading=$(sed -n 1p <<<"$read_back")
area=$(sed -n 2p <<<"$read_back")
if [ "$heading" != "Вопрос№1" ]; then
  echo "the installed training showed \"$heading\" instead of the sample's first heading" >&2
  exit 1
fi
# The question's lines, as escaped by drive_window.py: "\n" between them,
# never the toolkit's own line separator.
if [[ "$area" != *'\n'* || "$area" == *'\u2028'* || "$area" == *'\u2029'* ]]; then
  echo "the installed training's question area reads \"$area\" over the bus, not lines ended by \\n" >&2
  exit 1
fi
# The installed teacher, given the sample source, read as a screen reader
# reads it: its questions and remarks, and the summary in the label's own text.
teacher_read=$(DISPLAY=$display QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_CONFIG_HOME=$stage/config \
  bounded 600 dbus-run-session -- bash -c "$start_accessibility_bus"'
    "$1/usr/bin/teacher" "$1/usr/share/training-exam/examples/geography.gift" >/dev/null 2>&1 &
    program=$!
    /usr/bin/python3 "$2/tests/packaging/read_teacher.py"
    kill "$program"' bash "$stage" "$root" 2>/dev/null)
expected_teacher=$'12\n1|б|Какая река самая длинная в Европе?\n0\n12 вопросов, ошибок нет'
if [ "$teacher_read" != "$expected_teacher" ]; then
  echo "the installed teacher read over the bus as \"$teacher_read\", not the sample's 12 questions without remarks" >&2
  exit 1
fi
echo "packaging: entries and metainfo valid, $(basename "$package") as expected with no lintian error, installed training shows $heading, its question read with line ends, teacher's questions and remarks read"
