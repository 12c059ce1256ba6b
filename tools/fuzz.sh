#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every fuzz target for as long as asked, side by side, and keeps what
# they find in build/fuzz/tests/fuzz/found/<target>; a crash leaves its input
# there as crash-*. Usage: tools/fuzz.sh [seconds per target, default 600]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
tools/install-packages.sh test
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
root=$(pwd)
bin=$root/build/fuzz/tests/fuzz
status=0
pids=()
for target in run_fuzzer load_key_fuzzer load_text_fuzzer save_load_fuzzer gift_fuzzer; do
  found=$bin/found/$target
  mkdir -p "$found"
  (cd "$found" && "$bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      . "$root/tests/fuzz/corpus/$target" > "$bin/found/$target.log" 2>&1) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
# The last status line (runs, coverage, features) and anything that broke.
for target in run_fuzzer load_key_fuzzer load_text_fuzzer save_load_fuzzer gift_fuzzer; do
  log=$bin/found/$target.log
  echo "== $target"
  grep -E '^#[0-9]+' "$log" | tail -1 || true
  grep -E 'stat::number_of_executed_units|ERROR|invariant' "$log" || true
done
exit $status
