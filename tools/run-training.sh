#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the programs and the teacher's tool quiztool (installing what is
# missing) and starts one of them in examples/: training or exam, so that
# "Загрузить тест" opens beside the sample test, or the teacher's window with
# the sample source geography.gift open (training is built too, for
# "Попробовать").
# Usage: tools/run-training.sh [training|exam|teacher]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-training}
case $program in
  training | exam) targets=("$program" quiztool) opened=() ;;
  teacher) targets=(teacher training quiztool) opened=(geography.gift) ;;
  *) echo "usage: $0 [training|exam|teacher]" >&2; exit 2 ;;
esac
tools/install-packages.sh run
cmake --preset release >/dev/null
cmake --build --preset release --target "${targets[@]}" -j"$(nproc)"
cd examples
exec ../build/release/programs/"$program" "${opened[@]}"
