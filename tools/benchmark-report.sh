#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# quiztool results on 100,000 records in 30 journal files, beside jq reading
# the same files (jq -s length), alternately, as medians of the runs; then
# 200 runs of which one has a name of 5 MiB and of 10 MiB: the table's output
# and the peak memory, side by side, to show both grow with the input and
# not with the longest cell times the runs.
# Usage: tools/benchmark-report.sh [runs, default 5] (after the benchmark preset is built)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
quiztool=build/benchmark/programs/quiztool
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/class" "$scratch/long5" "$scratch/long10"
python3 - "$scratch" <<'PY'
import json, random, sys, uuid
random.seed(1)

def record(computer, i, student):
    right = [random.random() < 0.7 for _ in range(12)]
    score = sum(right) * 100 / 12
    grade = 5 if score > 85 else 4 if score >= 70 else 3 if score > 51 else 2 if score <= 50 else None
    return json.dumps(dict(
        id=str(uuid.uuid4()), time="2026-12-%02dT10:%02d:00+03:00" % (1 + i % 28, i % 60), program="exam",
        student=student, user="u", host="pc%02d" % computer, test="/srv/t/geography.key",
        test_id="ab" * 32, questions=list(range(1, 13)), answers=[random.choice("абвг") for _ in range(12)],
        right=right, attempts=None, right_count=sum(right), asked=12, score=score,
        grade=grade, seconds=random.random() * 600, version="1.0.0", finished=True), ensure_ascii=False) + "\n"

for computer in range(30):
    with open("%s/class/pc%02d-u.jsonl" % (sys.argv[1], computer), "w") as out:
        for i in range(100000 // 30 + (1 if computer < 100000 % 30 else 0)):
            out.write(record(computer, i, "Ученик %d" % (i % 300)))
for mib in (5, 10):
    with open("%s/long%d/pc00-u.jsonl" % (sys.argv[1], mib), "w") as out:
        for i in range(200):
            out.write(record(0, i, "я" * (mib << 19) if i == 100 else "Ученик %d" % i))
PY
for ((i = 0; i < runs; i++)); do
  /usr/bin/time -f "%e %M" -a -o "$scratch/quiztool.s" "$quiztool" results "$scratch/class" > /dev/null
  /usr/bin/time -f "%e %M" -a -o "$scratch/jq.s" jq -s length "$scratch"/class/*.jsonl > /dev/null
done
median() { cut -d' ' -f"$2" "$1" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
q=$(median "$scratch/quiztool.s" 1); j=$(median "$scratch/jq.s" 1); m=$(median "$scratch/quiztool.s" 2)
size=$(du -cb "$scratch"/class/*.jsonl | tail -1 | cut -f1)
awk -v q="$q" -v j="$j" -v m="$m" -v s="$size" 'BEGIN {
  printf "100,000 records in 30 files (%.0f MB): quiztool results %.2f s (peak %.0f MB), jq -s length %.2f s, ratio %.2f\n",
         s / 1e6, q, m / 1024, j, q / j }'
for mib in 5 10; do
  /usr/bin/time -f "%e %M" -o "$scratch/long.s" "$quiztool" results "$scratch/long$mib" > "$scratch/long.out"
  size=$(stat -c %s "$scratch/long$mib/pc00-u.jsonl")
  read -r seconds kb < "$scratch/long.s"
  awk -v mib="$mib" -v s="$size" -v o="$(stat -c %s "$scratch/long.out")" -v t="$seconds" -v k="$kb" 'BEGIN {
    printf "200 runs, one name of %d MiB (journal %.1f MB): table %d bytes, %.2f s, peak %.0f MB\n",
           mib, s / 1e6, o, t, k / 1024 }'
done
