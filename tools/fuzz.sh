#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every fuzz target for as long as asked, side by side, and keeps what
# they find: new inputs in build/fuzz/tests/fuzz/found/<target>, and each
# input that broke an invariant, crashed, hung or took too much memory in
# found/<target>-findings as crash-*, timeout-* or oom-*. Each target runs
# in libFuzzer's fork mode and goes on after a finding, so that one finding
# does not hide the next. Usage: tools/fuzz.sh [seconds per target, default
# 600]; QUIZ_FUZZ_FORKS (default 1) sets the worker processes per target.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
forks=${QUIZ_FUZZ_FORKS:-1}
targets=(run_fuzzer load_key_fuzzer load_text_fuzzer save_load_fuzzer gift_fuzzer keeper_protocol_fuzzer document_fuzzer)
tools/install-packages.sh test
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
root=$(pwd)
bin=$root/build/fuzz/tests/fuzz
status=0
pids=()
for target in "${targets[@]}"; do
  found=$bin/found/$target
  findings=$bin/found/$target-findings
  # The findings of an earlier run stay apart from the corpus, which the
  # fuzzer reads back: a crashing input among them would stop every job.
  mkdir -p "$found" "$findings"
  dictionary=()
  [ -f "$root/tests/fuzz/$target.dict" ] && dictionary=(-dict="$root/tests/fuzz/$target.dict")
  (cd "$found" && "$bin/$target" -fork="$forks" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -artifact_prefix="$findings/" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
      "${dictionary[@]}" . "$root/tests/fuzz/corpus/$target" > "$bin/found/$target.log" 2>&1) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done
# The last status line (runs, coverage, findings) and each distinct fault,
# as replaying its inputs names it.
for target in "${targets[@]}"; do
  log=$bin/found/$target.log
  findings=$bin/found/$target-findings
  echo "== $target"
  grep -E '^#[0-9]+' "$log" | tail -1 || true
  mapfile -t inputs < <(find "$findings" -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
  [ "${#inputs[@]}" -eq 0 ] && continue
  status=1
  echo "${#inputs[@]} finding(s) in $findings:"
  for input in "${inputs[@]}"; do
    fault=$({ timeout 60 "$bin/$target" -timeout=10 -rss_limit_mb=4096 "$input" 2>&1 || true; } |
            grep -m1 -E 'invariant broken|ERROR: (AddressSanitizer|UndefinedBehaviorSanitizer|libFuzzer: (timeout|out-of-memory))|runtime error' ||
            echo "(does not fail again on its own)")
    printf '%s\t%s\n' "$fault" "$(basename "$input")"
  done | sort | awk -F'\t' '{ count[$1]++; if (!($1 in first)) first[$1] = $2 }
                           END { for (f in count) printf "  %d x %s (e.g. %s)\n", count[f], f, first[f] }'
done
exit $status
