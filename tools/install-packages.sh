#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, when
# any of them is missing. Runs apt-get as root, or through sudo otherwise.
set -euo pipefail

packages=(
  cmake make g++ pkg-config
  libgtest-dev libbenchmark-dev
  qt6-base-dev qt6-base-private-dev qt6-translations-l10n
  clang libclang-rt-14-dev
  fonts-liberation2 fontconfig
  xvfb time
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
