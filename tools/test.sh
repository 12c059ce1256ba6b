#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs every test headless: the house rules of the sources
# (tools/check-sources.sh), the warning-clean build, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, a short run of each
# fuzz target, the checks of the Debian package, and the Windows build's
# tests under Wine (tools/test-windows.sh).
#
# With CI=true a test that needs a real part (ctest's label real_part:
# Samba and sshfs shares, LibreOffice, Chromium) and was skipped fails the
# run: the packages it needs were installed just before, so the skip hides
# a fault rather than a missing tool.
#
# Each stage is a function named in `stages`; a new part of the check is one
# more function and one more name.
set -euo pipefail
cd "$(dirname "$0")/.."

sources() { tools/check-sources.sh; }

# Configures, builds and tests one preset (its tests write junit.xml).
preset() {
  cmake --workflow --preset "$1"
  if [ "${CI:-}" = true ]; then no_real_part_skipped "build/$1"; fi
}

no_real_part_skipped() {
  local skipped
  skipped=$(comm -12 <(ctest --test-dir "$1" -L real_part --show-only=json-v1 | jq -r '.tests[].name' | sort) \
    <(python3 - "$1/junit.xml" <<'END' | sort
import sys, xml.etree.ElementTree as tree
for case in tree.parse(sys.argv[1]).iter("testcase"):
    if case.find("skipped") is not None:
        print(case.get("name"))
END
  ))
  [ -z "$skipped" ] && return 0
  echo "CI: tests of a real part skipped although their packages are installed:" >&2
  sed 's/^/  /' <<<"$skipped" >&2
  return 1
}

package() { tools/check-package.sh; }

# The keeper as a lab has it: as root only (it installs the package and
# makes users); under CI a skip is a failure.
keeper() {
  local status=0
  tools/check-keeper.sh || status=$?
  if [ "$status" = 77 ] && [ "${CI:-}" = true ]; then
    echo "CI: tools/check-keeper.sh skipped" >&2
    return 1
  fi
  [ "$status" = 0 ] || [ "$status" = 77 ]
}

windows() { tools/test-windows.sh; }

stages=(sources "preset ci" "preset asan" "preset fuzz" package keeper windows)

tools/install-packages.sh test
export QT_QPA_PLATFORM=offscreen
for stage in "${stages[@]}"; do
  echo "== $stage"
  $stage
done
