#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs every test headless: the house rules of the sources
# (tools/check-sources.sh), the warning-clean build, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, a short run of each
# fuzz target, the checks of the Debian package, and the Windows build's
# tests under Wine (tools/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-packages.sh test
echo "== sources"
tools/check-sources.sh
export QT_QPA_PLATFORM=offscreen
for preset in ci asan fuzz; do
  echo "== $preset"
  cmake --workflow --preset "$preset"
done
echo "== package"
tools/check-package.sh
echo "== windows"
tools/test-windows.sh
