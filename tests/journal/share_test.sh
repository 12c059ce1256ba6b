#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The journal on a real school share, over one of two transports:
#   smb  Samba (smbd, with a configuration, a port on 127.0.0.1 and a Samba
#        user of its own) mounted through smbnetfs, the FUSE client over
#        libsmbclient;
#   ssh  an sshd of its own (port on 127.0.0.1, host key, authorized key)
#        mounted through sshfs.
# Ten "computers" (each in a UTS namespace of its own with its host name and
# its own disk and network card, two of them clones with one name and login,
# the clone's disk copied from the other's after a run) write records at
# once through the journal code while the server is killed midway, killed
# during a delivery of what was pending, and stopped while programs close.
# Afterwards every record is found once by `quiztool results`, no line is
# torn, none is in the journal twice, what was written while the server was
# away came from pending, and every reason given is in Russian. Then the
# pair writer saves a test onto the share.
#
# Usage: share_test.sh smb|ssh SHARE_WRITER QUIZTOOL EXAMPLES SCRATCH
# Exits 77 (skipped) with the reason when the share cannot be had here.
set -euo pipefail
transport=$1 writer=$2 quiztool=$3 examples=$4 scratch=$5
. "$(dirname "$0")/../../tools/process-group.sh"
. "$(dirname "$0")/../../tools/samba-share.sh"
. "$(dirname "$0")/../../tools/ssh-share.sh"

skip() {
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || skip "needs root: a host name per computer (unshare -u) and a server of its own"
case $transport in
  smb) needed=(smbd smbpasswd smbnetfs) ;;
  ssh) needed=(/usr/sbin/sshd ssh-keygen sshfs) ;;
  *) fail "usage: $0 smb|ssh SHARE_WRITER QUIZTOOL EXAMPLES SCRATCH" ;;
esac
for tool in "${needed[@]}" fusermount unshare jq python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (tools/install-packages.sh test installs it)"
done
[ -c /dev/fuse ] || skip "this machine has no /dev/fuse, so no FUSE client can mount"

rm -rf "$scratch"
mkdir -p "$scratch"/{log,mnt}
logs=$scratch/log
# The served folder lies in a folder of its own under /var/tmp, not in the
# checkout: Samba's user must reach it, and a checkout may lie in a folder
# only its owner can enter (as mktemp -d makes). It comes back into the
# scratch folder when the test ends, for a look after a failure.
share_root=$(mktemp -d /var/tmp/quiz-share.XXXXXX)
mkdir "$share_root/class"
: >"$logs/reasons"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# Every server and client runs in a process group of its own
# (tools/process-group.sh) and is ended by its id; sshd's sessions, which
# make sessions of their own, are found as its descendants.
server=
fuse=
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    echo "$child"
    descendants "$child"
  done
}
signal_server() {
  local process
  for process in $(descendants "$server"); do kill "-$1" "$process" 2>/dev/null || true; done
  kill "-$1" -- "-$server" 2>/dev/null || true
}
# SIGKILL ends a stopped process too: the server is not let run on meanwhile.
kill_server() {
  [ -n "$server" ] || return 0
  signal_server KILL
  end_group "$server" KILL
  server=
}
# Waits until COMMAND succeeds, for at most SECONDS: each wait is for a
# condition, never for a moment, with room for a machine loaded to twice its
# cores (a server's start or a FUSE mount can take many seconds there).
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
port_open() { python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)"; }
wait_for_port() {
  wait_until 120 port_open || fail "the server did not listen on port $port: $(tail -3 "$logs/server.out")"
}
cleanup() {
  kill_server
  if [ -n "$fuse" ]; then
    fusermount -u -z "$scratch/mnt" 2>/dev/null || true
    end_group "$fuse"
  fi
  end_groups
  rm -rf "$scratch/served"
  mv "$share_root" "$scratch/served" 2>/dev/null || rm -rf "$share_root"
}
trap cleanup EXIT

start_smb() {
  chown -R nobody:nogroup "$share_root"
  chmod 0755 "$share_root"
  setpriv --reuid=nobody --regid=nogroup --clear-groups test -w "$share_root/class" ||
    fail "the share's user cannot write in $share_root/class"
  conf=$scratch/smb.conf
  samba_configs "$scratch" "$port" "$share_root" "$logs" || skip "smbpasswd could not add the share's user"
  start_server
  HOME=$scratch/home start_group fuse smbnetfs "$scratch/mnt" -f >"$logs/client.out" 2>&1 </dev/null
  share=$scratch/mnt/127.0.0.1:$port/journal/class
}

start_ssh() {
  ssh_configs "$scratch" "$port"
  start_server
  start_group fuse sshfs -f "${ssh_options[@]}" "root@127.0.0.1:$share_root" "$scratch/mnt" \
    >"$logs/client.out" 2>&1 </dev/null
  share=$scratch/mnt/class
}

# The server's own process leads its group.
start_server() {
  if [ "$transport" = smb ]; then
    start_group server smbd --foreground --no-process-group --debug-stdout --configfile="$conf" \
      >>"$logs/server.out" 2>&1 </dev/null
  else
    start_group server /usr/sbin/sshd -D -e -f "$scratch/ssh/sshd_config" >>"$logs/server.out" 2>&1 </dev/null
  fi
  wait_for_port
}

# Waits until the client reaches the server again after a restart.
share_writable() { echo probe >"$share/../probe" && rm "$share/../probe"; }
wait_for_share() {
  wait_until 120 share_writable || fail "the share did not come back after the server was started again"
}
"start_$transport"
served=$share_root/class
wait_until 120 test -d "$share" || skip "the FUSE client did not mount the share: $(tail -3 "$logs/client.out")"
echo "share: $share ($transport, server on 127.0.0.1:$port)"

# The ten computers: pc01..pc09, and pc09 again (a clone with the same
# name and login), each with its own disk for pending records and its own
# network card (an address in a /sys of its own, which only tests give).
hosts=(pc01 pc02 pc03 pc04 pc05 pc06 pc07 pc08 pc09 pc09)
for n in "${!hosts[@]}"; do
  card=$scratch/root$n/sys/class/net/eth0
  mkdir -p "$card" "$scratch/root$n/sys/devices/eth0"
  ln -sfn "$scratch/root$n/sys/devices/eth0" "$card/device"
  echo "02:00:00:00:00:0$n" >"$card/address"
  echo 0 >"$card/addr_assign_type"
done
written=$scratch/written
: >"$written"
# run_computer N LABEL COUNT WAIT_MS [QUESTIONS]: a program run on computer N.
run_computer() {
  local n=$1
  XDG_DATA_HOME=$scratch/computer$n TRAINING_EXAM_TEST_ROOT=$scratch/root$n bounded 120 \
    unshare -u sh -c 'hostname "$1" && shift && exec "$@"' \
    - "${hosts[$n]}" "$writer" "$share" "c$n-$2" "${@:3}" >>"$written" 2>>"$logs/reasons" ||
    fail "computer $n (${hosts[$n]}), run $2: the program did not end by itself (exit $?)"
}
all_computers() {
  local pids=()
  for n in "${!hosts[@]}"; do
    run_computer "$n" "$@" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || fail "a computer failed"; done
}
pending_count() { find "$scratch"/computer* -path '*/pending/*' -type f \( -path '*/new/*' -o -path '*/delivering/*/*' \) | wc -l; }
served_bytes() { find "$served" -name '*.jsonl' -printf '%s\n' | awk '{ total += $1 } END { print total + 0 }'; }

echo "== the clone's disk is an image of the other pc09's, taken after a run"
run_computer 8 image 1 30000
rm -rf "$scratch/computer9"
cp -a "$scratch/computer8" "$scratch/computer9"

echo "== ten computers at once, the server killed midway and started again"
all_computers a 12 4000 &
computers=$!
written_at_least() { [ "$(wc -l <"$written")" -ge "$1" ]; }
wait_until 120 written_at_least 40 || fail "the computers wrote $(wc -l <"$written") records in two minutes, not 40"
kill_server
sleep 4
start_server
wait_for_share
wait "$computers" || fail "the computers' first runs"
echo "written: $(wc -l <"$written"), pending: $(pending_count)"

# Stops the server the moment a file of the journal folder on its disk is
# written (inotify): deliveries are then under way, and the kill that
# follows lands in them. Touches READY once it watches.
stop_server_when_written() {
  python3 - "$served" "$server" "$1" <<'END'
import ctypes, os, select, signal, sys
folder, leader, ready = sys.argv[1], int(sys.argv[2]), sys.argv[3]
IN_MODIFY = 0x2
def family():
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                pass
    members, grown = {leader}, True
    while grown:
        grown = False
        for child, parent in parents.items():
            if parent in members and child not in members:
                members.add(child)
                grown = True
    return members
def stop(members):
    for member in members:
        try:
            os.kill(member, signal.SIGSTOP)
        except OSError:
            pass
libc = ctypes.CDLL(None, use_errno=True)
watch = libc.inotify_init1(0)
if watch < 0 or libc.inotify_add_watch(watch, folder.encode(), IN_MODIFY) < 0:
    sys.exit("inotify: " + os.strerror(ctypes.get_errno()))
known = family()
open(ready, "w").close()
if not select.select([watch], [], [], 60)[0]:
    sys.exit("no delivery began within a minute")
stop(known)
stop(family())
END
}

# Many long records held while the server is down, then the server killed in
# the middle of their delivery: some of them have arrived, some not yet.
landed=
for attempt in $(seq 3); do
  echo "== records written while the server is down wait in pending (try $attempt)"
  kill_server
  before_held=$(pending_count)
  all_computers "b$attempt" 60 0 2000
  held=$(pending_count)
  echo "pending while down: $held"
  [ "$((held - before_held))" -eq 600 ] || fail "records written while the server was down are not all pending"

  echo "== the server killed during the delivery of what was pending"
  start_server
  wait_for_share
  before=$(served_bytes)
  rm -f "$scratch/watching"
  stop_server_when_written "$scratch/watching" &
  watcher=$!
  wait_until 120 test -e "$scratch/watching" || fail "the watch of the served folder did not start"
  all_computers "c$attempt" 1 0 &
  computers=$!
  wait "$watcher" || fail "the server could not be stopped during a delivery"
  arrived=$(($(served_bytes) - before))
  kill_server
  wait "$computers" || fail "the computers' runs during the kill"
  left=$(pending_count)
  echo "killed with $arrived bytes of the delivery arrived; still pending: $left"
  if [ "$left" -gt 0 ]; then
    landed=yes
    break
  fi
done
[ -n "$landed" ] || fail "no kill of the server landed during a delivery in $attempt tries"
sleep 2
start_server
wait_for_share

echo "== the server stopped (SIGSTOP) while programs close"
signal_server STOP
all_computers d 2 0
echo "the programs ended while the server was stopped; pending: $(pending_count)"
signal_server CONT

wait_for_share
echo "== later runs bring everything over"
for round in $(seq 10); do
  all_computers "e$round" 1 30000
  [ "$(pending_count)" -eq 0 ] && break
  sleep 3
done
[ "$(pending_count)" -eq 0 ] || fail "records still pending after the server came back: $(pending_count)"

echo "== every reason the programs gave is in Russian"
sort "$logs/reasons" | uniq -c
if grep -q '[A-Za-z]' "$logs/reasons"; then fail "a reason not in Russian: $(grep '[A-Za-z]' "$logs/reasons" | head -1)"; fi

echo "== every record once, none torn, none twice in a file"
expected=$(sort "$written" | uniq | wc -l)
[ "$expected" -eq "$(wc -l <"$written")" ] || fail "a label was written twice"
for file in "$served"/*.jsonl; do
  name=$(basename "$file")
  while IFS= read -r line; do
    printf '%s\n' "$line" | jq -e . >/dev/null 2>&1 || fail "$name: a damaged line: ${line:0:80}"
  done <"$file"
  jq -r '"\(.host)-\(.user)-"' "$file" | sort -u | while read -r prefix; do
    case $name in "$prefix"*) ;; *) fail "$name holds a record of $prefix" ;; esac
  done
done
cat "$served"/*.jsonl | jq -r .student | sort >"$scratch/found"
duplicates=$(uniq -d "$scratch/found" | wc -l)
[ "$duplicates" -eq 0 ] || fail "$duplicates records are in the journal twice: $(uniq -d "$scratch/found" | head -3)"
sort "$written" | uniq | comm -23 - "$scratch/found" >"$scratch/lost"
[ ! -s "$scratch/lost" ] || fail "$(wc -l <"$scratch/lost") records lost: $(head -3 "$scratch/lost")"
"$quiztool" results --csv "$scratch/results.csv" "$share" >"$scratch/results.txt" ||
  fail "quiztool results on the share exit $?: $(tail -3 "$scratch/results.txt")"
tail -n +2 "$scratch/results.csv" | cut -d';' -f2 | sort >"$scratch/reported"
cmp -s "$scratch/reported" "$scratch/found" || fail "quiztool results does not report each record once"
echo "records: $expected in $(ls "$served"/*.jsonl | wc -l) files, each once; quiztool results: $(wc -l <"$scratch/reported")"

echo "== each file is one computer's (the clones' apart), and none is empty"
for file in "$served"/*.jsonl; do
  [ -s "$file" ] || fail "$(basename "$file") is an empty journal file"
  writers=$(jq -r .student "$file" | sed 's/^c\([0-9]*\)-.*/\1/' | sort -u | wc -l)
  [ "$writers" -eq 1 ] || fail "$(basename "$file") holds the records of $writers computers"
done

echo "== the pair writer saves a test onto the share"
mkdir "$share/../tests"
"$quiztool" make "$examples/geography.gift" "$share/../tests/geography.key" ||
  fail "quiztool make onto the share exit $?"
"$quiztool" make "$examples/geography.gift" "$share/../tests/geography.key" ||
  fail "quiztool make over the test on the share exit $?"
"$quiztool" check "$share/../tests/geography.key" || fail "quiztool check of the test on the share exit $?"
leftovers=$(find "$share_root/tests" -name '.*' | wc -l)
[ "$leftovers" -eq 0 ] || fail "the pair writer left $(find "$share_root/tests" -name '.*')"
echo "passed"
