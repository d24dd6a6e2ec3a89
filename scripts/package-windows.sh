#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the two Windows downloads into dist/ (or $1) and prints their paths:
#   vellora-VERSION-win32.zip   a portable copy: vellora.exe with the Qt and C++ runtime libraries
#                               and Qt plugins it needs, in a folder of its own that runs anywhere
#   vellora-VERSION-setup.exe   an installer made with NSIS (Debian's nsis package)
# Both come from a release build of their own in build-win-release/ (or $VELLORA_WIN_RELEASE_DIR),
# made with the toolchain of scripts/windows-toolchain.sh. Ghostscript is not in them (its licence
# and size): users install it from Ghostscript's own downloads. Installs nsis and zip if missing.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$here/dist}" && cd "${1:-$here/dist}" && pwd)"
build="${VELLORA_WIN_RELEASE_DIR:-$here/build-win-release}"
triplet=x86_64-w64-mingw32

for p in nsis zip; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || {
    sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$p" >/dev/null; }
done

"$here/scripts/windows-toolchain.sh" >/dev/null
# shellcheck source=/dev/null
source "$("$here/scripts/windows-toolchain.sh" --print-dir)/env.sh"
"$VELLORA_WIN_QT_CMAKE" -S "$here" -B "$build" --no-warn-unused-cli "${vellora_win_cmake_args[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DVELLORA_BUILD_TESTS=OFF -DVELLORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target vellora -j "$(nproc)" >/dev/null
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"

# The portable copy's folder: the program, the libraries it loads, and the plugins Qt loads from
# beside it (qt.conf points Qt there, wherever the folder is).
name="vellora-$version"
stage="$build/stage/$name"
rm -rf "$build/stage"
mkdir -p "$stage/platforms" "$stage/styles"
runtime="$(dirname "$("$triplet-gcc-posix" -print-libgcc-file-name)")"
install_stripped() { "$triplet-strip" --strip-unneeded -o "$2" "$1"; }
install_stripped "$build/app/vellora.exe" "$stage/vellora.exe"
for dll in Qt6Core Qt6Gui Qt6Widgets; do
  install_stripped "$VELLORA_WIN/qt/bin/$dll.dll" "$stage/$dll.dll"
done
install_stripped "$VELLORA_WIN/qt/plugins/platforms/qwindows.dll" "$stage/platforms/qwindows.dll"
install_stripped "$VELLORA_WIN/qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/qwindowsvistastyle.dll"
for dll in "$runtime/libstdc++-6.dll" "$runtime/libgcc_s_seh-1.dll" "/usr/$triplet/lib/libwinpthread-1.dll"; do
  install_stripped "$dll" "$stage/$(basename "$dll")"
done
# Texts for Windows: CR LF line ends.
crlf() { sed 's/$/\r/' "$1" >"$2"; }
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\n' >"$stage/qt.conf"
crlf "$here/LICENSE" "$stage/LICENSE.txt"
crlf /usr/share/common-licenses/LGPL-3 "$stage/LICENSE-LGPL-3.txt"
sed "s/@VERSION@/$version/g" "$here/packaging/windows/README.txt" | sed 's/$/\r/' >"$stage/README.txt"
# The same bytes from the same sources: every file dated by the last commit.
stamp="$(git -C "$here" log -1 --format=%ct 2>/dev/null || date +%s)"
find "$build/stage" -exec touch -h -d "@$stamp" {} +

zip_file="$out/$name-win32.zip"
rm -f "$zip_file"
(cd "$build/stage" && find "$name" | LC_ALL=C sort | zip -qX -9 "$zip_file" -@)

# The installer installs and removes exactly these files: a folder of the user's choosing may
# hold files of his, which its uninstaller leaves alone.
files="$build/stage/files.nsh" unfiles="$build/stage/unfiles.nsh"
: >"$files"; : >"$unfiles"
winpath() { printf '%s' "$1" | tr / '\\'; }
while IFS= read -r dir; do
  rel="${dir#"$stage"}"
  printf 'SetOutPath "$INSTDIR%s"\n' "$(winpath "$rel")" >>"$files"
  find "$dir" -maxdepth 1 -type f | LC_ALL=C sort | while IFS= read -r f; do
    printf 'File "%s"\n' "$f" >>"$files"
    printf 'Delete "$INSTDIR%s"\n' "$(winpath "${f#"$stage"}")" >>"$unfiles"
  done
done < <(find "$stage" -type d | LC_ALL=C sort)
find "$stage" -mindepth 1 -type d | LC_ALL=C sort -r | while IFS= read -r dir; do
  printf 'RMDir "$INSTDIR%s"\n' "$(winpath "${dir#"$stage"}")" >>"$unfiles"
done
setup="$out/$name-setup.exe"
makensis -V2 -NOCD -DVERSION="$version" -DSTAGE="$stage" -DFILES="$files" -DUNFILES="$unfiles" \
  -DSIZE_KB="$(du -sk "$stage" | cut -f1)" -DICON="$here/packaging/windows/vellora.ico" -DOUTFILE="$setup" \
  "$here/packaging/windows/vellora.nsi" >/dev/null
rm -f "$files" "$unfiles"
ls "$zip_file" "$setup"
