#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds what the Windows program is built and tested with, from Debian 12's packages and source
# packages only: Qt 6 (Core, Gui, Widgets, Test; shared), GoogleTest, libjpeg-turbo, a console
# Ghostscript named gswin32c.exe, and a 64-bit Wine prefix.
#
# Everything goes into one folder outside the work tree, keyed by a hash of this script and the
# toolchain file, because the Qt install embeds its own absolute path and must never move. A
# machine's first run builds it; later runs find the stamps and skip. Run as root or with sudo.
#
#   VELLORA_WIN_CACHE   the folder that holds the keyed folders
#                       (root: /var/cache/vellora-win; others: ~/.cache/vellora-win)
#   VELLORA_WIN_JOBS    parallel jobs (default: nproc, which follows taskset)
#   VELLORA_WIN_KEY     a fixed key instead of the hash (while editing this script)
#
# Later scripts source <folder>/env.sh; `windows-toolchain.sh --print-dir` prints the folder.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
script="$here/scripts/windows-toolchain.sh"
toolchain_src="$here/cmake/mingw-w64-x86_64.cmake"
triplet=x86_64-w64-mingw32
host_qt_cmake_dir=/usr/lib/x86_64-linux-gnu/cmake
release=bookworm

key="${VELLORA_WIN_KEY:-$(cat "$script" "$toolchain_src" | sha256sum | cut -c1-12)}"
if [ "$(id -u)" -eq 0 ]; then
  cache="${VELLORA_WIN_CACHE:-/var/cache/vellora-win}"
else
  cache="${VELLORA_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vellora-win}"
fi
dir="$cache/$key"
toolchain="$dir/cmake/$(basename "$toolchain_src")"
jobs="${VELLORA_WIN_JOBS:-$(nproc)}"
sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"

packages=(
  cmake ninja-build pkg-config dpkg-dev make gcc
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  qt6-base-dev qt6-base-dev-tools libgtest-dev libgmock-dev
  autoconf automake libtool
  wine wine64 xvfb xauth fonts-dejavu-core poppler-utils
)
sources=(qt6-base ghostscript libjpeg-turbo freetype lcms2 zlib libpng1.6)
parts=(toolchainfile qt gtest jpeg gs wineprefix)

say() { printf '== %s\n' "$*"; }
timings=()

stamped() { [ "$(cat "$dir/stamps/$1" 2>/dev/null)" = "$key" ]; }

# part NAME: runs build_NAME unless its stamp says this script built it. The build runs in a
# subshell of its own so that `set -e` holds inside it and its `cd` stays there.
part() {
  local name="$1" start rc
  if stamped "$name"; then
    say "$name: built already (stamp $key), skipped"
    timings+=("$name skipped")
    return
  fi
  say "$name: building (log: $dir/logs/$name.log)"
  start=$(date +%s)
  set +e
  ( set -e; "build_$name" ) >"$dir/logs/$name.log" 2>&1
  rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    tail -40 "$dir/logs/$name.log"
    say "$name: FAILED (log: $dir/logs/$name.log)"
    exit 1
  fi
  echo "$key" >"$dir/stamps/$name"
  timings+=("$name $(( $(date +%s) - start ))s")
  say "$name: done in $(( $(date +%s) - start )) s"
}

# The system's packages are no part of the folder: they are checked on every run and only what
# is missing is installed.
install_packages() {
  local missing=() p uri need_update="" list=/etc/apt/sources.list.d/vellora-deb-src.sources
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ -z "$(apt-get indextargets --format '$(REPO_URI)' 'Target-Of: deb-src' "Codename: $release" 'Component: main')" ]; then
    # The source packages come from the mirror the machine already uses for its packages.
    uri="$(apt-get indextargets --format '$(REPO_URI)' 'Target-Of: deb' "Codename: $release" 'Component: main' | head -1)"
    [ -n "$uri" ] || { echo "no apt source for $release main is configured" >&2; exit 1; }
    say "packages: adding deb-src $uri $release main ($list)"
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$uri" "$release" | $sudo tee "$list" >/dev/null
    need_update=1
  fi
  [ ${#missing[@]} -eq 0 ] || need_update=1
  if [ -n "$need_update" ]; then
    say "packages: apt-get update"
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    say "packages: installing ${missing[*]} (log: $dir/logs/packages.log)"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
      --no-install-recommends "${missing[@]}" >"$dir/logs/packages.log" 2>&1 \
      || { tail -40 "$dir/logs/packages.log"; exit 1; }
  else
    say "packages: all present"
  fi
}

build_sources() {
  rm -rf "$dir/src"; mkdir -p "$dir/src"; cd "$dir/src"
  apt-get source -qq "${sources[@]}"
  # The host tools that build Qt's code generators' output must be the same Qt version.
  local host want
  host="$(dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/^[0-9]*://; s/+.*//')"
  want="$(basename "$(srcdir qt6-base)" | sed 's/^qt6-base-//; s/+.*//')"
  [ "$host" = "$want" ] || { echo "host Qt is $host, source Qt is $want" >&2; exit 1; }
}
# srcdir NAME: the unpacked tree of source package NAME.
srcdir() { find "$dir/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -1; }

build_toolchainfile() {
  # Qt's own toolchain file loads this one by its path, so it lives beside the Qt it built.
  mkdir -p "$dir/cmake"
  cp "$toolchain_src" "$toolchain"
}

build_qt() {
  local b="$dir/build/qt"
  rm -rf "$b" "$dir/qt"; mkdir -p "$b"; cd "$b"
  # Debian's source has no wintab, hence no tablet events; direct2d stays on because qwindows
  # does not link without it.
  "$(srcdir qt6-base)/configure" -prefix "$dir/qt" -qt-host-path /usr \
    -xplatform win32-g++ -release -shared -nomake examples -nomake tests \
    -no-opengl -no-dbus -no-icu -no-zstd -no-pkg-config -no-glib -no-openssl \
    -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype -qt-doubleconversion \
    -no-feature-network -no-feature-sql -no-feature-xml -no-feature-printsupport \
    -no-feature-concurrent -no-feature-tabletevent -no-feature-vulkan \
    -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH_CMAKE_DIR="$host_qt_cmake_dir"
  cmake --build . --parallel "$jobs"
  cmake --install .
  cd "$dir"; rm -rf "$b"
}

build_gtest() {
  local b="$dir/build/gtest"
  rm -rf "$b" "$dir/gtest"
  cmake -S /usr/src/googletest -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$dir/gtest"
  cmake --build "$b" --parallel "$jobs"
  cmake --install "$b"
  rm -rf "$b"
}

build_jpeg() {
  local b="$dir/build/jpeg"
  rm -rf "$b" "$dir/jpeg"
  cmake -S "$(srcdir libjpeg-turbo)" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$dir/jpeg" \
    -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
  cmake --build "$b" --parallel "$jobs"
  cmake --install "$b"
  rm -rf "$b"
}

build_gs() {
  local b="$dir/build/gs"
  rm -rf "$b" "$dir/gs"; mkdir -p "$dir/build"
  cp -a "$(srcdir ghostscript)" "$b"; cd "$b"
  # Its makefiles build these libraries from source when they sit in the tree under these names.
  cp -a "$(srcdir freetype)" freetype
  cp -a "$(srcdir lcms2)" lcms2
  cp -a "$(srcdir zlib)" zlib
  cp -a "$(srcdir libpng1.6)" libpng
  # mingw's C library has no setenv.
  cat >shim.h <<'SHIM'
#include <stdlib.h>
#define setenv(name, value, overwrite) _putenv_s((name), (value))
SHIM
  # The shipped configure predates Debian's patches to configure.ac.
  NOCONFIGURE=1 ./autogen.sh
  # PDF input would need jbig2dec, which Debian's source lacks; EPS input needs none of it.
  ./configure --host="$triplet" --build="$(gcc -dumpmachine)" \
    CC="$triplet-gcc-posix" CCAUX=gcc CFLAGS="-O2 -include $b/shim.h" \
    CPPFLAGS="-I$dir/jpeg/include" LDFLAGS="-static -L$dir/jpeg/lib" \
    --without-pcl --without-xps --without-gpdl --without-pdf --without-tesseract \
    --without-libtiff --without-jbig2dec --disable-openjpeg --without-libpaper --without-libidn \
    --without-x --disable-cups --disable-fontconfig --disable-dbus --disable-gtk --without-ijs \
    --with-drivers=FILES
  make -j"$jobs"
  mkdir -p "$dir/gs/bin"
  "$triplet-strip" -o "$dir/gs/bin/gswin32c.exe" bin/gs.exe
  ln -f "$dir/gs/bin/gswin32c.exe" "$dir/gs/bin/gswin64c.exe"
  cd "$dir"; rm -rf "$b"
}

build_wineprefix() {
  rm -rf "$dir/wineprefix"
  # No display: the prefix needs none, and the Mono and Gecko installers would ask for one.
  env -u DISPLAY WINEPREFIX="$dir/wineprefix" WINEARCH=win64 WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init </dev/null
  WINEPREFIX="$dir/wineprefix" wineserver -w
}

write_env() {
  local gccdir winepath="" p
  gccdir="$(dirname "$($triplet-gcc-posix -print-libgcc-file-name)")"
  for p in "$dir/qt/bin" "$gccdir" "/usr/$triplet/lib" "$dir/gs/bin"; do
    winepath+="${winepath:+;}Z:${p//\//\\}"
  done
  cat >"$dir/env.sh" <<EOF
# Sourced by the Windows build and test scripts; written by scripts/windows-toolchain.sh.
export VELLORA_WIN='$dir'
export VELLORA_WIN_QT_CMAKE='$dir/qt/bin/qt-cmake'
export VELLORA_WIN_TOOLCHAIN='$toolchain'
export VELLORA_WIN_GTEST_DIR='$dir/gtest/lib/cmake/GTest'
export VELLORA_WIN_GS='$dir/gs/bin/gswin32c.exe'
export WINEPREFIX='$dir/wineprefix'
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml='
# Windows programs find their DLLs (Qt's, the C++ runtime's) and gswin32c.exe only through this.
export WINEPATH='$winepath'
# Wine hands no QT_* variable to a Windows program; WINEQT_X arrives there as QT_X.
export WINEQT_QPA_FONTDIR='Z:\\usr\\share\\fonts\\truetype\\dejavu'
# Arguments for configuring a project with \$VELLORA_WIN_QT_CMAKE (a bash array).
vellora_win_cmake_args=(-G Ninja -DQT_HOST_PATH_CMAKE_DIR='$host_qt_cmake_dir'
  -DGTest_DIR='$dir/gtest/lib/cmake/GTest' -DCMAKE_CROSSCOMPILING_EMULATOR=wine)
EOF
}

show_layout() {
  local p
  say "layout of $dir:"
  for p in qt/bin/qt-cmake qt/plugins/platforms gtest/lib/cmake/GTest jpeg/lib/libjpeg.a \
           gs/bin/gswin32c.exe gs/bin/gswin64c.exe wineprefix/drive_c "cmake/$(basename "$toolchain")" env.sh; do
    [ -e "$dir/$p" ] || { echo "missing: $dir/$p" >&2; exit 1; }
  done
  (cd "$dir" && du -sh qt gtest jpeg gs wineprefix cmake env.sh stamps logs) | sed 's/^/   /'
  ls "$dir/stamps" | sed 's/^/   stamp: /'
}

main() {
  if [ "${1:-}" = --print-dir ]; then echo "$dir"; return; fi
  local total_start start p needs_sources=""
  total_start=$(date +%s)
  mkdir -p "$dir"/{stamps,logs,build}
  # Two runs on one machine would otherwise build into the same folder at once.
  exec 9>"$dir/.lock"
  flock 9
  say "toolchain folder: $dir ($jobs jobs)"

  start=$(date +%s)
  say "packages: checking"
  install_packages
  timings+=("packages $(( $(date +%s) - start ))s")

  for p in qt jpeg gs; do stamped "$p" || needs_sources=1; done
  if [ -n "$needs_sources" ]; then part sources; fi
  for p in "${parts[@]}"; do part "$p"; done
  write_env
  # Every part is stamped, so the sources will not be needed again.
  rm -rf "$dir/src" "$dir/build" "$dir/stamps/sources"

  say "times ($jobs jobs):"
  for p in "${timings[@]}"; do printf '   %-14s %s\n' $p; done
  printf '   %-14s %ss\n' total "$(( $(date +%s) - total_start ))"
  show_layout
  say "use it with: source $dir/env.sh"
}

# All of it is read before it runs, so editing this file during a run cannot break that run.
main "$@"; exit
