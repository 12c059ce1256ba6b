#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures the engine and the files (Google Benchmark), then start-up time and
# peak memory of training against a bare Qt window of the same size, both
# built the same way and started alternately under Xvfb: the ratio holds on
# a noisy machine. Usage: tools/benchmark.sh [runs, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/process-group.sh
runs=${1:-20}
tools/install-packages.sh test
cmake --preset benchmark >/dev/null
cmake --build --preset benchmark --target quiz_benchmarks source_benchmarks window_benchmarks startup_probe quiztool \
  journal_benchmarks
bin=build/benchmark/tests/benchmarks

echo "== engine and files"
"$bin/quiz_benchmarks" --benchmark_min_time=0.5

echo "== sources' encodings"
"$bin/source_benchmarks"

echo "== the window's share, offscreen"
"$bin/window_benchmarks"

echo "== the report on a class's journals"
tools/benchmark-report.sh 5

echo "== one journal of 100,000 runs beside cat and jq -s length"
"$bin/journal_benchmarks" 100000 5

echo "== a test of 10,000 questions from a document"
tools/benchmark-document.sh 5

echo "== start-up to the first painted window, $runs runs each"
display=:$((90 + RANDOM % 100))
start_group xvfb Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1
trap end_groups EXIT
sleep 1
export DISPLAY=$display QT_QPA_PLATFORM=xcb
scratch=$(mktemp -d)
for kind in bare text training; do "$bin/startup_probe" "$kind" >/dev/null 2>&1; done  # warm the caches
for ((i = 0; i < runs; i++)); do
  for kind in bare text training; do
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$scratch/memory" "$bin/startup_probe" "$kind" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000)) >> "$scratch/$kind.us"
    cat "$scratch/memory" >> "$scratch/$kind.kb"
  done
done
median() { sort -n "$1" | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
bare_us=$(median "$scratch/bare.us"); text_us=$(median "$scratch/text.us"); training_us=$(median "$scratch/training.us")
bare_kb=$(median "$scratch/bare.kb"); text_kb=$(median "$scratch/text.kb"); training_kb=$(median "$scratch/training.kb")
awk -v bu="$bare_us" -v xu="$text_us" -v tu="$training_us" -v bk="$bare_kb" -v xk="$text_kb" -v tk="$training_kb" 'BEGIN {
  printf "%-22s %12s %16s\n", "program", "median ms", "peak memory MB"
  printf "%-22s %12.1f %16.1f\n", "bare window", bu / 1000, bk / 1024
  printf "%-22s %12.1f %16.1f\n", "bare window with text", xu / 1000, xk / 1024
  printf "%-22s %12.1f %16.1f\n", "training", tu / 1000, tk / 1024
  printf "start-up: %.2f x the bare window, %.2f x the one with text\n", tu / bu, tu / xu
  printf "peak memory: %.1f MB above the bare window, %.1f MB above the one with text\n", (tk - bk) / 1024, (tk - xk) / 1024
}'
rm -rf "$scratch"
