#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the programs and the teacher's tool quiztool (installing what is
# missing) and starts one of the programs in examples/, so that "Загрузить
# тест" opens beside the sample test.
# Usage: tools/run-training.sh [training|exam]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-training}
tools/install-packages.sh run
cmake --preset release >/dev/null
cmake --build --preset release --target "$program" quiztool -j"$(nproc)"
cd examples
exec ../build/release/programs/"$program"
