#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The journal on a real school share: Samba (smbd, with a configuration, a
# port on 127.0.0.1 and a Samba user of its own) serves a folder, mounted
# through smbnetfs, the FUSE client over libsmbclient. Ten "computers" (each
# in a UTS namespace of its own with its host name and its own disk, two of
# them clones with one name and login) write records at once through the
# journal code while the server is killed midway, killed during a delivery
# of what was pending, and stopped while programs close. Afterwards every
# record is found once by `quiztool results`, no line is torn, none is in a
# file twice, and what was written while the server was away came from
# pending. Then the pair writer saves a test onto the share.
#
# Usage: share_test.sh SHARE_WRITER QUIZTOOL EXAMPLES SCRATCH
# Exits 77 (skipped) with the reason when the share cannot be had here.
set -euo pipefail
writer=$1 quiztool=$2 examples=$3 scratch=$4

skip() {
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || skip "needs root: a host name per computer (unshare -u) and a Samba server of its own"
for tool in smbd smbpasswd smbnetfs fusermount unshare jq python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (tools/install-packages.sh test installs it)"
done
[ -c /dev/fuse ] || skip "this machine has no /dev/fuse, so smbnetfs cannot mount"

rm -rf "$scratch"
served=$scratch/served/class
mkdir -p "$scratch"/{private,lock,state,cache,pid,ncalrpc,log,home/.smb,mnt} "$served"
chown -R nobody "$scratch/served"
logs=$scratch/log
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
password=quiz-$RANDOM$RANDOM

conf=$scratch/smb.conf
cat >"$conf" <<EOF
[global]
  server role = standalone server
  netbios name = QUIZSHARE
  smb ports = $port
  interfaces = 127.0.0.1
  bind interfaces only = yes
  disable netbios = yes
  private dir = $scratch/private
  lock directory = $scratch/lock
  state directory = $scratch/state
  cache directory = $scratch/cache
  pid directory = $scratch/pid
  ncalrpc dir = $scratch/ncalrpc
  log file = $logs/smbd.log
  passdb backend = tdbsam:$scratch/private/passdb.tdb
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
  map to guest = never
  server min protocol = SMB2
[journal]
  path = $scratch/served
  read only = no
  valid users = nobody
EOF
printf '%s\n%s\n' "$password" "$password" | smbpasswd -c "$conf" -a -s nobody >/dev/null ||
  skip "smbpasswd could not add the share's user"

# Every server runs in a process group of its own (setsid), ended by its id.
server=
fuse=
start_server() {
  setsid smbd --foreground --no-process-group --debug-stdout --configfile="$conf" >>"$logs/smbd.out" 2>&1 </dev/null &
  server=$!
  for _ in $(seq 100); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "smbd did not listen on port $port: $(tail -3 "$logs/smbd.out")"
}
kill_server() {
  [ -n "$server" ] || return 0
  kill -CONT -- "-$server" 2>/dev/null || true
  kill -KILL -- "-$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=
}
cleanup() {
  kill_server
  if [ -n "$fuse" ]; then
    fusermount -u -z "$scratch/mnt" 2>/dev/null || true
    kill -TERM -- "-$fuse" 2>/dev/null || true
    wait "$fuse" 2>/dev/null || true
  fi
}
trap cleanup EXIT

start_server
cat >"$scratch/home/.smb/smbnetfs.conf" <<EOF
smb_timeout 3000
smb_query_browsers "false"
auth "nobody" "$password"
EOF
chmod 600 "$scratch/home/.smb/smbnetfs.conf"
HOME=$scratch/home setsid smbnetfs "$scratch/mnt" -f >"$logs/smbnetfs.out" 2>&1 </dev/null &
fuse=$!
share=$scratch/mnt/127.0.0.1:$port/journal/class
for _ in $(seq 100); do
  [ -d "$share" ] && break
  sleep 0.1
done
[ -d "$share" ] || skip "smbnetfs did not mount the share: $(tail -3 "$logs/smbnetfs.out")"
echo "share: $share (smbd on 127.0.0.1:$port, smbnetfs)"

# The ten computers: pc01..pc09, and pc09 again (a clone with the same
# name and login), each with its own disk for pending records.
hosts=(pc01 pc02 pc03 pc04 pc05 pc06 pc07 pc08 pc09 pc09)
written=$scratch/written
: >"$written"
# run_computer N LABEL COUNT WAIT_MS: a program run on computer N.
run_computer() {
  local n=$1
  XDG_DATA_HOME=$scratch/computer$n timeout 120 unshare -u sh -c 'hostname "$1" && shift && exec "$@"' \
    - "${hosts[$n]}" "$writer" "$share" "c$n-$2" "$3" "$4" >>"$written" ||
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
served_bytes() { cat "$served"/*.jsonl 2>/dev/null | wc -c; }

echo "== ten computers at once, the server killed midway and started again"
all_computers a 12 4000 &
computers=$!
while [ "$(wc -l <"$written")" -lt 40 ]; do sleep 0.05; done
kill_server
sleep 4
start_server
wait "$computers" || fail "the computers' first runs"
echo "written: $(wc -l <"$written"), pending: $(pending_count)"

echo "== records written while the server is down wait in pending"
kill_server
all_computers b 5 0
held=$(pending_count)
echo "pending while down: $held"
[ "$held" -ge 50 ] || fail "records written while the server was down are not all pending ($held)"

echo "== the server killed during the delivery of what was pending"
start_server
before=$(served_bytes)
all_computers c 1 0 &
computers=$!
for _ in $(seq 2000); do
  [ "$(served_bytes)" -gt "$before" ] && break
  sleep 0.005
done
kill_server
echo "killed with $(($(served_bytes) - before)) bytes of the delivery arrived"
wait "$computers" || fail "the computers' runs during the kill"
echo "pending after the kill: $(pending_count)"
sleep 4
start_server

echo "== the server stopped (SIGSTOP) while programs close"
kill -STOP -- "-$server"
all_computers d 2 0
echo "the programs ended while the server was stopped; pending: $(pending_count)"
kill -CONT -- "-$server"

echo "== later runs bring everything over"
for round in $(seq 10); do
  all_computers "e$round" 1 30000
  [ "$(pending_count)" -eq 0 ] && break
  sleep 3
done
[ "$(pending_count)" -eq 0 ] || fail "records still pending after the server came back: $(pending_count)"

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

echo "== the pair writer saves a test onto the share"
mkdir "$share/../tests"
"$quiztool" make "$examples/geography.gift" "$share/../tests/geography.key" ||
  fail "quiztool make onto the share exit $?"
"$quiztool" make "$examples/geography.gift" "$share/../tests/geography.key" ||
  fail "quiztool make over the test on the share exit $?"
"$quiztool" check "$share/../tests/geography.key" || fail "quiztool check of the test on the share exit $?"
leftovers=$(find "$scratch/served/tests" -name '.*' | wc -l)
[ "$leftovers" -eq 0 ] || fail "the pair writer left $(find "$scratch/served/tests" -name '.*')"
echo "passed"
