#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the keeper as a lab would have it, as root: installs the Debian
# package (build/release, from tools/check-package.sh or the release
# preset), makes a teacher and two students, has the teacher publish the
# sample test, and then tries, as the students, what a student would try:
# reading the key and the text, reading the keeper's memory, tracing it,
# preloading a library into it, writing, renaming, deleting and planting
# files in the journal and the pending store, sending the keeper forged
# messages, training on a test published for the exam only, killing the
# window or the keeper mid-run, and forging kept records. Whole runs of exam and training
# through the keeper under Xvfb, read over the accessibility bus, each
# leave one kept record. Everything made is removed at the end, the package
# purged. Exits 77 (skipped) when not root or when the package is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/process-group.sh

if [ "$(id -u)" != 0 ]; then
  echo "check-keeper: skipped: it installs the package and makes users, which needs root" >&2
  exit 77
fi
# One check at a time on a machine: two would install and purge the same
# package and make and remove the same users under each other.
exec 9>/run/training-exam-check-keeper.lock
flock 9
package=$(ls build/release/training-exam_*.deb 2>/dev/null | head -1 || true)
if [ -z "$package" ]; then
  echo "check-keeper: skipped: no package; build it with cmake --build --preset release --target package" >&2
  exit 77
fi

# The package, the lab's group and these users are the machine's own: one
# check at a time (a second waits for the first), and users a killed check
# left behind are removed before they are made again.
exec 9>/run/lock/training-exam-check-keeper.lock
flock -w 1800 9 || { echo "check-keeper: another check held the machine's lock for 30 minutes" >&2; exit 1; }
teacher=te-teacher
students=(te-student1 te-student2)
remove_users() {
  for user in "$teacher" "${students[@]}"; do
    pkill -KILL -u "$user" 2>/dev/null || true
    userdel -r "$user" >/dev/null 2>&1 || true
  done
}
remove_users
stage=$(mktemp -d)
chmod 755 "$stage"
# The students run the bus scripts: copied where they may read them, since
# the checkout may lie in a folder only its owner enters (as mktemp -d makes).
scripts=$stage/scripts
mkdir "$scripts"
cp tests/packaging/*.py "$scripts/"
chmod -R a+rX "$scripts"
class=$stage/class
journal=/var/lib/training-exam/journal
spool=/var/spool/training-exam
keeper=/usr/libexec/training-exam/keeper
display=:$((200 + RANDOM % 500))
# Another install on the machine holds dpkg's lock a while: waited for, not failed on.
wait_for_dpkg=(-o DPkg::Lock::Timeout=600)
group_existed=$(getent group training-exam >/dev/null && echo yes || echo no)
cleanup() {
  end_groups
  remove_users
  apt-get "${wait_for_dpkg[@]}" purge -y training-exam >/dev/null 2>&1 || true
  rm -rf /var/lib/training-exam
  [ "$group_existed" = yes ] || groupdel training-exam 2>/dev/null || true
  rm -rf "$stage"
}
trap cleanup EXIT
failed=0
fail() { echo "check-keeper: $*" >&2; failed=1; }
as() { local user=$1; shift; runuser -u "$user" -- "$@"; }

apt-get "${wait_for_dpkg[@]}" install -y --no-install-recommends "./$package" >"$stage/apt.log" 2>&1 || { cat "$stage/apt.log" >&2; exit 1; }
[ "$(stat -c '%U:%G %a' "$keeper")" = "root:training-exam 2755" ] || fail "the keeper is $(stat -c '%U:%G %a' "$keeper"), not root:training-exam 2755"
for folder in "$spool" "$journal"; do
  [ "$(stat -c '%G %a' "$folder")" = "training-exam 2770" ] || fail "$folder is $(stat -c '%G %a' "$folder")"
done
useradd -m "$teacher"
usermod -aG training-exam "$teacher"
for student in "${students[@]}"; do useradd -m "$student"; done

# The teacher publishes; the students cannot read what was published.
install -d -o "$teacher" -m 755 "$class"
as "$teacher" quiztool publish /usr/share/training-exam/examples/geography.key "$class" >/dev/null
key=$class/geography.key
# The same test published for practice too, beside the exam's.
as "$teacher" quiztool publish --training /usr/share/training-exam/examples/geography.key "$class/practice" >/dev/null
practice=$class/practice/geography.key
as "$teacher" quiztool check "$key" | grep -q "ученики их не прочитают" || fail "check does not call the published test protected"
for file in "$key" "$class/obj/geography.key.otv"; do
  if as te-student1 cat "$file" >/dev/null 2>&1; then fail "a student read $file"; fi
done
letters=$(python3 -c "
import sys
key = open('$key', 'rb').read()
print(''.join(key[i + 1:i + 2].decode('cp1251') for i in range(0, len(key), 256)))")

# Xvfb and, for each program run, a bus session with the accessibility bus.
start_group xvfb Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1
for _ in $(seq 600); do [ -S "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.2; done
. tools/accessibility-bus.sh
# drive USER PROGRAM NUMBERS LETTERS [--stop-after N]: a run read over the
# bus; the window is closed at the end, or killed after a stop.
drive() {
  local user=$1 program=$2
  shift 2
  bounded 600 runuser -u "$user" -- env DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    HOME="/home/$user" dbus-run-session -- bash -c "$start_accessibility_bus"'
      cd /tmp
      "/usr/bin/$1" "$2" >/dev/null 2>&1 &
      program=$!
      status=0
      /usr/bin/python3 "$3/run_quiz.py" "$1" "${@:4}" || status=$?
      case " $* " in
        *" --stop-after "*) kill -KILL "$program" ;;
        *) kill "$program" ;;
      esac
      kill -0 "$program" 2>/dev/null && kill -KILL "$program"
      exit $status' bash "$program" "${test_key:-$key}" "$scripts" "$@"
}
records_of() { cat "$journal"/*.jsonl 2>/dev/null | grep -c "\"user\":\"$1\"" || true; }

exam_end=$(drive te-student1 exam 1-12 "$letters" || true)
[ "$(sed -n 2p <<<"$exam_end")" = "Оценка 5" ] || fail "the exam through the keeper ended with \"$exam_end\""
training_end=$(test_key=$practice drive te-student1 training 1-3 "${letters:0:3}" || true)
[ -n "$training_end" ] || fail "the training run through the keeper did not end"
for _ in $(seq 600); do [ "$(records_of te-student1)" -ge 2 ] && break; sleep 0.2; done
python3 - "$journal" te-student1 <<'END' || fail "the runs of te-student1 were not kept as they were taken"
import json, pathlib, sys
records = [json.loads(line) for f in pathlib.Path(sys.argv[1]).glob("*.jsonl") for line in f.read_text().splitlines()]
mine = [r for r in records if r["user"] == sys.argv[2]]
exam = [r for r in mine if r["program"] == "exam"]
training = [r for r in mine if r["program"] == "training"]
ok = len(exam) == 1 and len(training) == 1 and all(r.get("kept") and r["finished"] for r in mine)
ok = ok and exam[0]["asked"] == 12 and exam[0]["grade"] == 5
sys.exit(0 if ok else 1)
END

# What a student may not do to the journal and the pending store.
record=$(ls "$journal"/*.jsonl | head -1)
for attempt in "touch $journal/planted.jsonl" "rm -f $record" "mv $record $journal/moved.jsonl" \
               "cp /etc/hostname $record" "touch $spool/planted" "mkdir $spool/pending/planted"; do
  if as te-student1 sh -c "$attempt" 2>/dev/null; then fail "a student could: $attempt"; fi
done
printf '%s\n' "$(head -1 "$record" | sed 's/"finished":true/"finished":false/')" >"$stage/forged.jsonl"
chmod 644 "$stage/forged.jsonl"
if as te-student1 cp "$stage/forged.jsonl" "$journal/" 2>/dev/null; then fail "a student planted a forged record"; fi

# The keeper's memory, tracing and preloading, tried on a keeper of the student's own.
cat >"$stage/preload.c" <<'END'
#include <stdio.h>
#include <unistd.h>
__attribute__((constructor)) static void mark(void) {
  char name[64];
  snprintf(name, sizeof name, "/tmp/preloaded-%d", (int)getuid());
  FILE* file = fopen(name, "w");
  if (file) fclose(file);
}
END
gcc -shared -fPIC -o "$stage/preload.so" "$stage/preload.c"
chmod 755 "$stage/preload.so"
uid=$(id -u te-student1)
rm -f "/tmp/preloaded-$uid"
as te-student1 env LD_PRELOAD="$stage/preload.so" /bin/true
[ -e "/tmp/preloaded-$uid" ] || fail "the preloaded library does not work even for /bin/true"
rm -f "/tmp/preloaded-$uid"
as te-student1 env LD_PRELOAD="$stage/preload.so" "$keeper" 3</dev/null || true
[ ! -e "/tmp/preloaded-$uid" ] || fail "LD_PRELOAD was loaded into the keeper"
rm -f "/tmp/preloaded-$uid"
cat >"$stage/hold.py" <<'END'
import os, socket, subprocess, sys, time
window, child = socket.socketpair()
keeper = subprocess.Popen([sys.argv[1]], pass_fds=(3,), preexec_fn=lambda: os.dup2(child.fileno(), 3))
print(keeper.pid, flush=True)
sys.stdin.read()
END
coproc HOLD { as te-student1 python3 "$stage/hold.py" "$keeper"; }
read -r held <&"${HOLD[0]}"
if as te-student1 python3 -c "open('/proc/$held/mem', 'rb')" 2>/dev/null; then fail "a student opened /proc/<keeper>/mem"; fi
if as te-student1 python3 -c "
import ctypes, sys
sys.exit(0 if ctypes.CDLL(None, use_errno=True).ptrace(16, $held, 0, 0) == 0 else 1)" 2>/dev/null; then
  fail "a student attached to the keeper with ptrace"
fi
if command -v gdb >/dev/null; then
  gdb_said=$(as te-student1 gdb -batch -p "$held" -ex 'info registers rip' 2>&1 || true)
  grep -qE 'ptrace: Operation not permitted|Could not attach' <<<"$gdb_said" || fail "gdb -p attached to the keeper: $gdb_said"
fi
kill "$HOLD_PID" 2>/dev/null || true

# Forged messages get a refusal and earn no record.
before=$(records_of te-student1)
# training: a test published for the exam only is refused for practice,
# whatever the window.
for case in choice length early training; do
  answer=$(as te-student1 python3 "$scripts/forge_keeper.py" "$keeper" "$case" "$key" || true)
  case $case in
    choice | length) expected="1 " ;;
    early) expected="3 " ;;
    training) expected="6 " ;;
  esac
  [[ "$answer" == "$expected"* ]] || fail "the keeper answered the forged $case with \"$answer\""
done
[ "$(records_of te-student1)" = "$before" ] || fail "a forged window earned a record"

# A window killed mid-run leaves an unfinished kept record.
drive te-student2 exam 1-12 "$letters" --stop-after 1 >/dev/null || true
for _ in $(seq 600); do [ "$(records_of te-student2)" -ge 1 ] && break; sleep 0.2; done
grep -h '"user":"te-student2"' "$journal"/*.jsonl 2>/dev/null | grep -q '"finished":false' ||
  fail "a window killed mid-run left no unfinished record"
grep -h '"user":"te-student2"' "$journal"/*.jsonl 2>/dev/null | grep -q '"kept":true' ||
  fail "the record of the killed window's run is not kept"

# A keeper killed mid-run (kill -9 by the student, who may): the window says
# so in Russian, not by a crash, and the run is not lost: the next keeper
# started delivers its unfinished record, which the teacher's report shows.
before=$(records_of te-student2)
said=$(drive te-student2 exam 1-12 "$letters" --kill-keeper-after 1 || true)
[[ "$said" == *"Связь с программой, которая хранит ключ теста, прервалась"* ]] ||
  fail "a killed keeper left the window saying \"$said\""
as te-student1 python3 "$scripts/forge_keeper.py" "$keeper" early "$key" >/dev/null || true
for _ in $(seq 600); do [ "$(records_of te-student2)" -gt "$before" ] && break; sleep 0.2; done
[ "$(records_of te-student2)" = $((before + 1)) ] || fail "the run of a keeper killed mid-run was lost"
ls "$spool/running" 2>/dev/null | grep -q . && fail "the killed keeper's run is left in $spool/running"
as "$teacher" quiztool results "$journal" >"$stage/report.txt" 2>&1 || true
[ "$(grep -c "te-student2" "$stage/report.txt")" -ge 2 ] ||
  fail "the teacher's report does not show the run of the killed keeper: $(cat "$stage/report.txt")"

# The report believes kept records only where no student could have
# written their file: the lab's journal is kept, a copy of it in a folder
# students may write is shown as not protected and its file named.
kept_column() {
  python3 - "$1" "$2" <<'END'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], encoding="utf-8-sig"), delimiter=";"))
sys.exit(0 if rows and all(row["Защищён"] == sys.argv[2] for row in rows) else 1)
END
}
as "$teacher" quiztool results --csv "/home/$teacher/kept.csv" "$journal" >"$stage/kept.txt" 2>&1 || true
kept_column "/home/$teacher/kept.csv" да || fail "the report does not show the lab's journal as kept: $(cat "$stage/kept.txt")"
grep -q "могли изменить ученики" "$stage/kept.txt" && fail "the report doubts the lab's own journal"
open_folder=$stage/open
install -d -m 1777 "$open_folder"
cp "$record" "$open_folder/"
chown te-student1 "$open_folder"/*
chmod 644 "$open_folder"/*
as "$teacher" quiztool results --csv "/home/$teacher/open.csv" "$open_folder" >"$stage/open.txt" 2>&1 || true
kept_column "/home/$teacher/open.csv" нет || fail "the report believed kept records in a folder students may write"
grep -q "могли изменить ученики" "$stage/open.txt" || fail "the report did not name the file students could have written"

[ "$failed" = 0 ] || exit 1
echo "check-keeper: the published test unreadable by students, exam and training kept through the keeper, memory, ptrace, gdb and LD_PRELOAD refused, the journal and the store closed to students, forged messages refused unrecorded, a killed window's run kept unfinished, a killed keeper told in Russian and its run delivered by the next, training refused on an exam-only test, kept records believed only where students could not write them"
