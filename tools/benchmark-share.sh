#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A school year of one lab on the share test's Samba (smbd on 127.0.0.1,
# mounted through smbnetfs), read as the teacher reads it: `quiztool results`
# over the share beside `cat` of the same files through it, and the Results
# page's first look and its looks with nothing new (follow_probe: the first
# of them, while every file has just been read, and the fourth, when files
# that stood still are looked at in turn), for
#   year-files    30 computers x 150 lessons x 2 runs, a file a program
#                 start as earlier versions left them: 9,000 files of
#                 three records, 27,000 records;
#   year-writers  the same 27,000 records in a file a computer, as the
#                 writer that keeps its id writes them: 30 files;
# and the same two on this computer's disk for comparison.
# Usage (as root, after the benchmark preset is built): tools/benchmark-share.sh [runs, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
build=build/benchmark
quiztool=$build/programs/quiztool probe=$build/tests/benchmarks/follow_probe
. tools/process-group.sh
. tools/samba-share.sh
trap end_groups EXIT
[ "$(id -u)" -eq 0 ] || { echo "needs root: a Samba server of its own" >&2; exit 1; }
for tool in smbd smbpasswd smbnetfs fusermount python3; do command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }; done
scratch=$(mktemp -d) share_root=$(mktemp -d /var/tmp/quiz-bench-share.XXXXXX)
cleanup() {
  end_groups
  fusermount -u "$scratch/mnt" 2>/dev/null || true
  rm -rf "$scratch" "$share_root"
}
trap cleanup EXIT
mkdir -p "$scratch"/{mnt,log}

echo "making the journals..."
python3 - "$share_root" <<'PY'
import json, os, random, sys, uuid
random.seed(1)
root = sys.argv[1]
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
PY
chown -R nobody:nogroup "$share_root"
chmod 0755 "$share_root"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
samba_configs "$scratch" "$port" "$share_root" "$scratch/log"
start_group server smbd --foreground --no-process-group --debug-stdout --configfile="$scratch/smb.conf" \
  >"$scratch/log/server.out" 2>&1 </dev/null
for _ in $(seq 600); do python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break; sleep 0.1; done
HOME=$scratch/home start_group fuse smbnetfs "$scratch/mnt" -f >"$scratch/log/client.out" 2>&1 </dev/null
share=$scratch/mnt/127.0.0.1:$port/journal
for _ in $(seq 600); do [ -d "$share/year-files" ] && break; sleep 0.1; done

median() { sort -n | awk 'NF {a[++n] = $1} END {print a[int((n + 1) / 2)]}'; }
timed() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }
for case in year-files year-writers; do
  for where in share disk; do
    folder=$([ "$where" = share ] && echo "$share/$case" || echo "$share_root/$case")
    results= cats= firsts= agains= stills=
    for ((i = 0; i < runs; i++)); do
      cats+="$(timed sh -c 'cat "$1"/*.jsonl' - "$folder")"$'\n'
      results+="$(timed "$quiztool" results "$folder")"$'\n'
      out=$("$probe" "$folder" 4)
      firsts+="$(echo "$out" | awk '/^first/ {print $2}')"$'\n'
      agains+="$(echo "$out" | awk '/^again/ {print $2}' | head -1)"$'\n'
      stills+="$(echo "$out" | awk '/^again/ {print $2}' | tail -1)"$'\n'
    done
    printf '%-12s %-5s cat %6.2f s  quiztool results %6.2f s  page: first look %6.2f s, nothing new %6.2f s, still %6.2f s\n' \
      "$case" "$where" "$(median <<<"$cats")" "$(median <<<"$results")" "$(median <<<"$firsts")" \
      "$(median <<<"$agains")" "$(median <<<"$stills")"
  done
done
