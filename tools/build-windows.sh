#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the programs for 64-bit Windows on Debian 12, and their installer.
# Everything comes from Debian's archive: the mingw-w64 compilers, Wine to
# run the tests, NSIS for the installer, and the sources of Qt and of the
# libraries the programs link (apt-get source, through a deb-src entry).
# Qt and the libraries are built once into a cache outside the tree, keyed
# by their versions and options, so that later runs only build the programs.
# Usage: tools/build-windows.sh [deps|programs|installer|all]   (all by default)
#   deps       the toolchain, the sources, Qt and the libraries in the cache
#   programs   also the programs and tests, in build/windows
#   installer  also build/windows/training-exam-setup-VERSION.exe
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source tools/windows-env.sh

ensure_deb_src() {
  if grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ ||
    grep -qs '^deb-src ' /etc/apt/sources.list; then
    return 0
  fi
  echo "Adding deb-src beside the archive's deb entries"
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && "${as_root[@]}" sed -i 's/^Types: deb$/Types: deb deb-src/' "$file"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
      "${as_root[@]}" tee /etc/apt/sources.list.d/training-exam-src.list >/dev/null
  fi
  "${as_root[@]}" apt-get update -qq
}

# Unpacks Debian's source of package $1 under the cache once, and prints
# the folder it unpacked into.
debian_source() {
  local package=$1 folder
  mkdir -p "$QUIZ_WINDOWS_CACHE/src/$package"
  folder=$(find "$QUIZ_WINDOWS_CACHE/src/$package" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  if [ -z "$folder" ]; then
    (cd "$QUIZ_WINDOWS_CACHE/src/$package" && apt-get source -qq "$package" >&2)
    folder=$(find "$QUIZ_WINDOWS_CACHE/src/$package" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  fi
  [ -n "$folder" ] || { echo "apt-get source $package gave no folder" >&2; return 1; }
  echo "$folder"
}

# Configures, builds and installs source folder $1 for Windows into prefix
# $2 with the CMake options that follow, its log beside its build folder $3;
# prints the log's end when a step fails. The compiler cache stays out:
# these are built once, and would only crowd the programs' cache.
cmake_install() {
  local source=$1 prefix=$2 build=$3
  shift 3
  rm -rf "$build" && mkdir -p "$build"
  if env -u CMAKE_CXX_COMPILER_LAUNCHER -u CMAKE_C_COMPILER_LAUNCHER \
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$build.log" 2>&1 &&
    nice -n 10 cmake --build "$build" --parallel "$QUIZ_WINDOWS_JOBS" >>"$build.log" 2>&1 &&
    cmake --install "$build" >>"$build.log" 2>&1; then
    rm -rf "$build"
  else
    tail -n 40 "$build.log"
    return 1
  fi
}

build_qt() {
  [ -f "$QUIZ_WINDOWS_QT/.built" ] && return 0
  echo "Building Qt $QUIZ_WINDOWS_QT_VERSION for Windows into $QUIZ_WINDOWS_QT (minutes on 8 cores)"
  rm -rf "$QUIZ_WINDOWS_QT"
  # Debian's source leaves out wintab.h, hence no tablet events; the
  # Windows platform plugin of 6.4 does not build without OpenGL.
  cmake_install "$(debian_source qt6-base)" "$QUIZ_WINDOWS_QT" "$QUIZ_WINDOWS_CACHE/build/qt" \
    "${QUIZ_WINDOWS_QT_OPTIONS[@]}" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  touch "$QUIZ_WINDOWS_QT/.built"
}

# Builds Debian's source of package $1 with CMake into the libraries'
# prefix, with the options that follow, as a shared library.
build_library() {
  local package=$1
  shift
  [ -f "$QUIZ_WINDOWS_PREFIX/.built-$package" ] && return 0
  echo "Building $package for Windows"
  cmake_install "$(debian_source "$package")" "$QUIZ_WINDOWS_PREFIX" "$QUIZ_WINDOWS_CACHE/build/$package" \
    -DCMAKE_PREFIX_PATH="$QUIZ_WINDOWS_PREFIX" -DBUILD_SHARED_LIBS=ON "$@"
  touch "$QUIZ_WINDOWS_PREFIX/.built-$package"
}

# The libraries the programs and tests link, each from Debian's source,
# as shared libraries (their DLLs go beside the programs). Only what the
# programs use is switched on: no network, no other compression.
build_libraries() {
  mkdir -p "$QUIZ_WINDOWS_PREFIX"
  # Debian's zlib source leaves out win32/, whose version resource the
  # DLL would carry: it gets a bare one.
  local zlib
  zlib=$(debian_source zlib)
  mkdir -p "$zlib/win32"
  printf '1 VERSIONINFO\nFILEVERSION 1,0,0,0\nBEGIN\nEND\n' >"$zlib/win32/zlib1.rc"
  build_library zlib
  # zlib's CMake names its import library libzlib.dll.a, while its zlib.pc
  # (and libxlsxwriter's) link -lz: the same library under that name too.
  [ -e "$QUIZ_WINDOWS_PREFIX/lib/libz.dll.a" ] ||
    cp "$QUIZ_WINDOWS_PREFIX/lib/libzlib.dll.a" "$QUIZ_WINDOWS_PREFIX/lib/libz.dll.a"
  build_library libzip -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  build_library libxml2 -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_LZMA=OFF \
    -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF \
    -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_PROGRAMS=OFF
  build_library uchardet -DBUILD_BINARY=OFF -DBUILD_STATIC=OFF
  build_library libxlsxwriter -DUSE_SYSTEM_MINIZIP=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
  build_library simdjson -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_BUILD_STATIC=OFF
  build_library nlohmann-json3 -DJSON_BuildTests=OFF
  build_googletest
}

# GoogleTest comes as source with Debian's libgtest-dev.
build_googletest() {
  [ -f "$QUIZ_WINDOWS_PREFIX/.built-googletest" ] && return 0
  mkdir -p "$QUIZ_WINDOWS_CACHE/src/googletest"
  [ -e "$QUIZ_WINDOWS_CACHE/src/googletest/googletest" ] ||
    cp -r /usr/src/googletest "$QUIZ_WINDOWS_CACHE/src/googletest/googletest"
  build_library googletest -DBUILD_GMOCK=ON -Dgtest_force_shared_crt=ON
}

# The programs and tests, cross-built in build/windows against the cache.
build_programs() {
  # pkg-config reads the Windows libraries' files only, never the build machine's.
  export PKG_CONFIG_LIBDIR="$QUIZ_WINDOWS_PREFIX/lib/pkgconfig:$QUIZ_WINDOWS_PREFIX/share/pkgconfig"
  cmake --preset windows >build/windows-configure.log 2>&1 || { tail -n 40 build/windows-configure.log; return 1; }
  nice cmake --build --preset windows
}

# The folders the programs' DLLs come from: Qt's, the libraries', mingw's.
dll_folders() {
  printf '%s\n' "$QUIZ_WINDOWS_QT/bin" "$QUIZ_WINDOWS_PREFIX/bin" \
    "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")" \
    "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")"
}

# Copies into folder $1 every DLL that the programs and plugins in it need,
# found in dll_folders, until nothing is missing; the system's own DLLs
# (found in none of them) stay out.
copy_needed_dlls() {
  local stage=$1 added=1 binary dll folder
  while [ "$added" = 1 ]; do
    added=0
    while IFS= read -r dll; do
      [ -e "$stage/$dll" ] && continue
      while IFS= read -r folder; do
        if [ -f "$folder/$dll" ]; then
          cp "$folder/$dll" "$stage/" && added=1
          break
        fi
      done < <(dll_folders)
    done < <(find "$stage" -name '*.exe' -o -name '*.dll' | while IFS= read -r binary; do
      x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p'
    done | sort -u)
  done
}

# build/windows/stage: what the installer installs, laid out as installed.
stage_programs() {
  local stage=build/windows/stage program
  rm -rf "$stage" && mkdir -p "$stage"/{platforms,styles,translations,examples/obj}
  for program in training exam teacher quiztool training-exam-deliver; do
    [ -f "build/windows/$program.exe" ] && cp "build/windows/$program.exe" "$stage/"
  done
  cp "$QUIZ_WINDOWS_QT/plugins/platforms/qwindows.dll" "$stage/platforms/"
  cp "$QUIZ_WINDOWS_QT/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
  # The toolkit's own Russian (file dialogs, buttons), from Debian's package.
  cp /usr/share/qt6/translations/qtbase_ru.qm "$stage/translations/"
  cp examples/geography.key examples/geography.gift examples/geography.txt "$stage/examples/"
  cp examples/obj/geography.key.otv "$stage/examples/obj/"
  cp LICENSE "$stage/LICENSE.txt"
  copy_needed_dlls "$stage"
  x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll
}

# The uninstaller's part of the installer, in file $2: every file of stage
# $1 by its name, then its folders, deepest first, each removed only once
# empty, so that a file of the user's among them stays.
write_uninstall_list() {
  local stage=$1 list=$2 path
  # shellcheck disable=SC2016 # $INSTDIR is NSIS's, not the shell's
  {
    find "$stage" -type f -printf '%P\n' | sort | while IFS= read -r path; do
      printf '  Delete "$INSTDIR\\%s"\n' "${path//\//\\}"
    done
    find "$stage" -mindepth 1 -type d -printf '%P\n' | sort -r | while IFS= read -r path; do
      printf '  RMDir "$INSTDIR\\%s"\n' "${path//\//\\}"
    done
  } >"$list"
}

# build/windows/training-exam-setup-VERSION.exe from the stage.
build_installer() {
  local version
  version=$(sed -n 's/^project(training-exam LANGUAGES CXX VERSION \([0-9.]*\)).*/\1/p' CMakeLists.txt)
  stage_programs
  write_uninstall_list build/windows/stage build/windows/uninstall-list.nsh
  makensis -V2 -DVERSION="$version" -DSTAGE="$PWD/build/windows/stage" \
    -DUNINSTALL_LIST="$PWD/build/windows/uninstall-list.nsh" \
    -DOUTPUT="$PWD/build/windows/training-exam-setup-$version.exe" packaging/windows/installer.nsi
  echo "build/windows/training-exam-setup-$version.exe: $(du -h "build/windows/training-exam-setup-$version.exe" | cut -f1)," \
    "installs $(du -sh build/windows/stage | cut -f1)"
}

main() {
  local step=${1:-all}
  case "$step" in
    deps | programs | installer | all) ;;
    *) echo "usage: $0 [deps|programs|installer|all]" >&2; exit 2 ;;
  esac
  tools/install-packages.sh windows
  ensure_deb_src
  build_libraries
  build_qt
  [ "$step" = deps ] && return 0
  build_programs
  [ "$step" = programs ] && return 0
  build_installer
}

[ "${BASH_SOURCE[0]}" != "$0" ] || main "$@"
