#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A school year of one lab on the share test's two shares (smbd on
# 127.0.0.1 mounted through smbnetfs, and an sshd of its own mounted through
# sshfs), read as the teacher reads it: `quiztool results` over the share
# beside `cat` of the same files through it, and the Results page's first
# look and its looks with nothing new (follow_probe: the first of them,
# while every file has just been read, and the fourth, when files that
# stood still are looked at in turn), for
#   year-files    30 computers x 150 lessons x 2 runs, a file a program
#                 start as earlier versions left them: 9,000 files of
#                 three records, 27,000 records;
#   year-writers  the same 27,000 records in a file a computer, as the
#                 writer that keeps its id writes them: 30 files;
# and the same two on this computer's disk for comparison. Given a second
# build folder (another checkout's build/benchmark, say the code before a
# change), its quiztool and follow_probe are timed too, in the same rounds.
# Usage (as root, after the benchmark preset is built):
#   tools/benchmark-share.sh [runs, default 3] [BUILD_BEFORE]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
builds=(build/benchmark ${2:+"$2"})
. tools/process-group.sh
. tools/samba-share.sh
. tools/ssh-share.sh
trap end_groups EXIT
[ "$(id -u)" -eq 0 ] || { echo "needs root: a Samba server of its own" >&2; exit 1; }
for tool in smbd smbpasswd smbnetfs /usr/sbin/sshd ssh-keygen sshfs fusermount python3; do command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }; done
scratch=$(mktemp -d) share_root=$(mktemp -d /var/tmp/quiz-bench-share.XXXXXX)
cleanup() {
  end_groups
  fusermount -u "$scratch/mnt" 2>/dev/null || true
  fusermount -u "$scratch/ssh-mnt" 2>/dev/null || true
  rm -rf "$scratch" "$share_root"
}
trap cleanup EXIT
mkdir -p "$scratch"/{mnt,ssh-mnt,log}

echo "making the journals..."
python3 - "$share_root" <<'PY'
import datetime, json, os, random, sys, uuid
random.seed(1)
root = sys.argv[1]
def moment(lesson, run):
    # Each file last written when its run ended, as a year of lessons leaves them.
    return datetime.datetime(2026, 9 + lesson % 4, 1 + lesson % 28, 8 + run, lesson % 60,
                             tzinfo=datetime.timezone(datetime.timedelta(hours=3))).timestamp()
def record(computer, lesson, run):
    right = [random.random() < 0.7 for _ in range(12)]
    count = sum(right); score = count * 100 / 12
    grade = 5 if score >= 85 else 4 if score >= 70 else 3 if score > 50 else 2
    return json.dumps(dict(
        id=str(uuid.uuid4()), time="2026-%02d-%02dT%02d:%02d:00+03:00" % (9 + lesson % 4, 1 + lesson % 28, 8 + run, lesson % 60),
        program="exam", student="Ученик %d" % ((computer * 7 + lesson) % 300), user="ученик", host="pc%02d" % computer,
        test="/srv/школа/география.key", test_id="ab" * 32, questions=list(range(1, 13)),
        answers=[random.choice("абвг") for _ in range(12)], right=right, attempts=None, right_count=count, asked=12,
        score=score, grade=grade, seconds=random.random() * 600, version="1.0.0", finished=True), ensure_ascii=False) + "\n"
for case in ("year-files", "year-writers"):
    os.makedirs(os.path.join(root, case))
for computer in range(30):
    with open(os.path.join(root, "year-writers", "pc%02d-ученик-%016x.jsonl" % (computer, computer)), "w") as whole:
        for lesson in range(150):
            for run in range(2):
                # Three records a run's file, 27,000 in all, as the issue counts them.
                lines = "".join(record(computer, lesson, run) for _ in range(3))
                whole.write(lines)
                name = "pc%02d-ученик-%016x.jsonl" % (computer, lesson * 2 + run)
                with open(os.path.join(root, "year-files", name), "w") as one:
                    one.write(lines)
                os.utime(os.path.join(root, "year-files", name), (moment(lesson, run),) * 2)
PY
chown -R nobody:nogroup "$share_root"
chmod 0755 "$share_root"
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
listening() { python3 -c "import socket; socket.create_connection(('127.0.0.1', $1), 1)" 2>/dev/null; }
port=$(free_port) ssh_port=$(free_port)
samba_configs "$scratch" "$port" "$share_root" "$scratch/log"
start_group server smbd --foreground --no-process-group --debug-stdout --configfile="$scratch/smb.conf" \
  >"$scratch/log/server.out" 2>&1 </dev/null
ssh_configs "$scratch" "$ssh_port"
start_group ssh_server /usr/sbin/sshd -D -e -f "$scratch/ssh/sshd_config" >"$scratch/log/ssh-server.out" 2>&1 </dev/null
for _ in $(seq 600); do listening "$port" && listening "$ssh_port" && break; sleep 0.1; done
HOME=$scratch/home start_group fuse smbnetfs "$scratch/mnt" -f >"$scratch/log/client.out" 2>&1 </dev/null
start_group ssh_fuse sshfs -f "${ssh_options[@]}" "root@127.0.0.1:$share_root" "$scratch/ssh-mnt" \
  >"$scratch/log/ssh-client.out" 2>&1 </dev/null
share=$scratch/mnt/127.0.0.1:$port/journal ssh_share=$scratch/ssh-mnt
for _ in $(seq 600); do [ -d "$share/year-files" ] && [ -d "$ssh_share/year-files" ] && break; sleep 0.1; done

median() { sort -n | awk 'NF {a[++n] = $1} END {print a[int((n + 1) / 2)]}'; }
timed() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }
for case in year-files year-writers; do
  for where in smbnetfs sshfs disk; do
    case $where in
      smbnetfs) folder=$share/$case ;;
      sshfs) folder=$ssh_share/$case ;;
      disk) folder=$share_root/$case ;;
    esac
    declare -A results=() firsts=() agains=() stills=()
    cats=
    for ((i = 0; i < runs; i++)); do
      cats+="$(timed sh -c 'cat "$1"/*.jsonl' - "$folder")"$'\n'
      for build in "${builds[@]}"; do
        results[$build]+="$(timed "$build/programs/quiztool" results "$folder")"$'\n'
        out=$("$build/tests/benchmarks/follow_probe" "$folder" 4)
        firsts[$build]+="$(echo "$out" | awk '/^first/ {print $2}')"$'\n'
        agains[$build]+="$(echo "$out" | awk '/^again/ {print $2}' | head -1)"$'\n'
        stills[$build]+="$(echo "$out" | awk '/^again/ {print $2}' | tail -1)"$'\n'
      done
    done
    for build in "${builds[@]}"; do
      printf '%-12s %-8s cat %6.2f s  %s: quiztool results %6.2f s  page: first look %6.2f s, nothing new %6.2f s, still %6.2f s\n' \
        "$case" "$where" "$(median <<<"$cats")" "$build" "$(median <<<"${results[$build]}")" \
        "$(median <<<"${firsts[$build]}")" "$(median <<<"${agains[$build]}")" "$(median <<<"${stills[$build]}")"
    done
    unset results firsts agains stills
  done
done
