#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that a task needs, when any of them is
# missing. Runs apt-get as root, or through sudo otherwise.
# Usage: tools/install-packages.sh [run|test|windows]
#   run      building and running the programs (the default)
#   test     also the tests, sanitizers, fuzzing, benchmarks and packaging
#   windows  also the Windows build: cross compilers, Wine, NSIS, the tests' screen
set -euo pipefail

run_packages=(
  cmake make g++ pkg-config
  nlohmann-json3-dev libsimdjson-dev libssl-dev uuid-dev libxlsxwriter-dev libuchardet-dev libzip-dev zlib1g-dev libxml2-dev
  qt6-base-dev qt6-translations-l10n
  fonts-liberation2 fontconfig
)
test_packages=(
  libgtest-dev libbenchmark-dev
  qt6-base-private-dev
  clang libclang-rt-14-dev clang-format
  xvfb time
  dpkg-dev desktop-file-utils appstream lintian
  jq chromium libreoffice-calc-nogui poppler-utils
  samba smbnetfs fuse3 openssh-server openssh-client sshfs
  libreoffice-writer-nogui poppler-utils unzip
  dbus dbus-daemon at-spi2-core gir1.2-atspi-2.0 python3-gi
  gcc gdb procps util-linux passwd
  locales
)
windows_packages=(
  g++-mingw-w64-x86-64-posix wine wine64 nsis
  dpkg-dev ninja-build libgtest-dev xvfb xdotool x11-apps netpbm bc
)

packages=("${run_packages[@]}")
case "${1:-run}" in
  run) ;;
  test) packages+=("${test_packages[@]}" "${windows_packages[@]}") ;;
  windows) packages+=("${windows_packages[@]}") ;;
  *) echo "usage: $0 [run|test|windows]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The teacher's window runs in a Russian locale, whose decimal comma the
# workbook's numbers must not take: its test needs that locale made.
if [ "${1:-run}" = test ] && ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  echo "Making the locale ru_RU.UTF-8"
  "${as_root[@]}" localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
