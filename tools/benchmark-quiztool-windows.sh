#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# quiztool make under Wine against quiztool on Linux, side by side in one
# run: the sample source (12 questions) and one of 9,000 questions, each
# made in turn by both, and Wine's bare start (quiztool.exe --version) apart.
# Needs build/windows (tools/build-windows.sh programs) and a Linux build.
# Usage: tools/benchmark-quiztool-windows.sh [RUNS] [LINUX_BUILD]   (20, build/release:
# Release, as the Windows build is)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
linux_quiztool=$PWD/${2:-build/release}/programs/quiztool
windows_quiztool=$PWD/build/windows/quiztool.exe
wine_run=$PWD/tools/wine-run.sh
for program in "$linux_quiztool" "$windows_quiztool"; do
  [ -x "$program" ] || [ -f "$program" ] || { echo "no $program: build it first" >&2; exit 2; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp examples/geography.gift "$scratch/sample.gift"
for _ in $(seq 750); do cat examples/geography.gift; echo; done >"$scratch/large.gift"

# Milliseconds that the command takes, its output thrown away.
milliseconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
median() { sort -n "$1" | awk '{ all[NR] = $1 } END { print all[int((NR + 1) / 2)] }'; }

cd "$scratch"
"$wine_run" "$windows_quiztool" --version >/dev/null  # Wine's session up before the first measure
for _ in $(seq "$runs"); do
  for source in sample large; do
    milliseconds "$linux_quiztool" make "$source.gift" "$source-linux.key" >>"linux-$source"
    milliseconds "$wine_run" "$windows_quiztool" make "$source.gift" "$source-wine.key" >>"wine-$source"
  done
  milliseconds "$wine_run" "$windows_quiztool" --version >>wine-bare
done
for source in sample large; do
  if ! cmp -s "$source-linux.key" "$source-wine.key" || ! cmp -s "obj/$source-linux.key.otv" "obj/$source-wine.key.otv"; then
    echo "the two systems made different pairs of $source.gift" >&2
    exit 1
  fi
done
echo "quiztool make, medians of $runs (ms); the pairs made are byte for byte the same"
printf '%-34s %8s %8s %6s\n' source Linux Wine ratio
for source in sample large; do
  linux=$(median "linux-$source") wine=$(median "wine-$source")
  printf '%-34s %8s %8s %6s\n' "$source.gift ($(grep -c '^::' "$source.gift") questions)" "$linux" "$wine" \
    "$(awk -v a="$wine" -v b="$linux" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')"
done
printf '%-34s %8s %8s\n' "quiztool.exe --version (Wine's start)" - "$(median wine-bare)"
