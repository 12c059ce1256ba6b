# SPDX-License-Identifier: GPL-3.0-or-later
# Where the Windows build keeps what it builds once, for tools/build-windows.sh
# and tools/test.sh alike. The folders are keyed by what goes into them, so a
# change of version or options builds anew beside the old one.
QUIZ_WINDOWS_CACHE=${XDG_CACHE_HOME:-${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}/.cache}/training-exam/windows
QUIZ_WINDOWS_JOBS=${QUIZ_WINDOWS_JOBS:-8}
QUIZ_WINDOWS_QT_VERSION=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null | sed 's/[^A-Za-z0-9.+-]/_/g')
QUIZ_WINDOWS_QT_OPTIONS=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DFEATURE_tabletevent=OFF -DFEATURE_opengl=ON
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
)
QUIZ_WINDOWS_QT_KEY=$(printf '%s\n' "$QUIZ_WINDOWS_QT_VERSION" "$(x86_64-w64-mingw32-g++-posix -dumpversion 2>/dev/null)" "${QUIZ_WINDOWS_QT_OPTIONS[@]}" | sha256sum | cut -c1-8)
QUIZ_WINDOWS_QT=$QUIZ_WINDOWS_CACHE/qt-${QUIZ_WINDOWS_QT_VERSION}-$QUIZ_WINDOWS_QT_KEY
# The Wine prefix the tests run in, made once by tools/wine-run.sh; another
# may be named where two people test on one machine, since a Wine session is
# shared by every program of its prefix.
QUIZ_WINDOWS_WINE=${QUIZ_WINDOWS_WINE:-$QUIZ_WINDOWS_CACHE/wine}
export QUIZ_WINDOWS_CACHE QUIZ_WINDOWS_QT QUIZ_WINDOWS_WINE
# The libraries from Debian's sources, keyed by the versions of the packages
# whose sources they are.
QUIZ_WINDOWS_LIBRARIES_KEY=$(dpkg-query -W -f='${Version}\n' zlib1g-dev libzip-dev libxml2-dev libuchardet-dev \
  libxlsxwriter-dev libsimdjson-dev nlohmann-json3-dev libgtest-dev 2>/dev/null | sha256sum | cut -c1-8)
QUIZ_WINDOWS_PREFIX=$QUIZ_WINDOWS_CACHE/libraries-$QUIZ_WINDOWS_LIBRARIES_KEY
export QUIZ_WINDOWS_PREFIX
