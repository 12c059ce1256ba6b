#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Waits for a visible window of class CLASS (a regular expression, as
# xdotool takes it) and prints its id; fails after SECONDS (120 by default).
# Looked for again every tenth of a second, since xdotool's own --sync
# fails outright (BadWindow) when some window goes while it looks, as
# Wine's passing ones do.
# Usage: tools/wait-window.sh CLASS [SECONDS]
set -euo pipefail
class=$1
tries=$((${2:-120} * 10))
for ((try = 0; try < tries; try++)); do
  window=$(xdotool search --onlyvisible --class "$class" 2>/dev/null | head -n 1) || true
  [ -n "$window" ] && { echo "$window"; exit 0; }
  sleep 0.1
done
exit 1
