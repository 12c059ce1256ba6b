#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# quiztool results on 100,000 records in 30 journal files, beside jq reading
# the same files (jq -s length), alternately, as medians of the runs.
# Usage: tools/benchmark-report.sh [runs, default 5] (after the benchmark preset is built)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
quiztool=build/benchmark/programs/quiztool
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 - "$scratch" <<'PY'
import json, random, sys, uuid
random.seed(1)
for computer in range(30):
    with open("%s/pc%02d-u.jsonl" % (sys.argv[1], computer), "w") as out:
        for i in range(100000 // 30 + (1 if computer < 100000 % 30 else 0)):
            right = [random.random() < 0.7 for _ in range(12)]
            out.write(json.dumps(dict(
                id=str(uuid.uuid4()), time="2026-12-%02dT10:%02d:00+03:00" % (1 + i % 28, i % 60), program="exam",
                student="Ученик %d" % (i % 300), user="u", host="pc%02d" % computer, test="/srv/t/geography.key",
                test_id="ab" * 32, questions=list(range(1, 13)), answers=[random.choice("абвг") for _ in range(12)],
                right=right, attempts=None, right_count=sum(right), asked=12, score=sum(right) * 100 / 12,
                grade=random.choice([2, 3, 4, 5]), seconds=random.random() * 600, version="1.0.0", finished=True),
                ensure_ascii=False) + "\n")
PY
for ((i = 0; i < runs; i++)); do
  /usr/bin/time -f %e -a -o "$scratch/quiztool.s" "$quiztool" results "$scratch" > /dev/null
  /usr/bin/time -f %e -a -o "$scratch/jq.s" jq -s length "$scratch"/*.jsonl > /dev/null
done
median() { sort -n "$1" | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
q=$(median "$scratch/quiztool.s"); j=$(median "$scratch/jq.s")
awk -v q="$q" -v j="$j" 'BEGIN { printf "100,000 records in 30 files: quiztool results %.2f s, jq -s length %.2f s, ratio %.2f\n", q, j, q / j }'
