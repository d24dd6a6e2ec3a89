#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Tests the two Windows downloads as a Windows user meets them, under Wine, headless, in a Wine
# prefix of their own (a copy of the toolchain's, removed at the end). Makes them first with
# scripts/package-windows.sh into dist/ (or $1). Then:
#   - the portable copy, unpacked into a folder, converts figures with --convert (a wildcard too)
#     with nothing but its own folder to load libraries from, and reads its configuration from
#     beside itself;
#   - the installer, run silently (/S), puts the program under Program Files, a Start menu entry,
#     "Open with" for .eps files and an entry in the list of installed programs; the installed
#     program converts a figure with --convert, reading the user's configuration from
#     %APPDATA%\vellora;
#   - its uninstaller, run silently, leaves nothing under Program Files, in the Start menu or in
#     the registry, and keeps the user's configuration;
#   - installed and removed again where another program opens .eps files, that program's hold on
#     them is as it was.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dist="$(mkdir -p "${1:-$here/dist}" && cd "${1:-$here/dist}" && pwd)"

"$here/scripts/package-windows.sh" "$dist" >/dev/null
# shellcheck source=/dev/null
source "$("$here/scripts/windows-toolchain.sh" --print-dir)/env.sh"
version="$(sed -n 's/^project(vellora VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
zip_file="$dist/vellora-$version-win32.zip"
setup="$dist/vellora-$version-setup.exe"

# No display and no Qt platform: --convert needs neither, and the installer is silent.
unset DISPLAY WAYLAND_DISPLAY WINEQT_QPA_PLATFORM
export WINEPREFIX
WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/vellora-package.XXXXXX")"
cp -a "$VELLORA_WIN/wineprefix/." "$WINEPREFIX/"
# Only Ghostscript's folder on the search path: the programs find their own libraries or none.
gs_folder="$(dirname "$VELLORA_WIN_GS")"
export WINEPATH="Z:${gs_folder//\//\\}"
wineserver -p >/dev/null 2>&1
end_wine() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap end_wine EXIT
wine cmd /c exit </dev/null >/dev/null 2>&1

failures=0
# verify WHAT COMMAND...: runs the command, and WHAT passes when it ends well.
verify() {
  local what="$1"; shift
  if "$@"; then printf 'ok   %s\n' "$what"; else printf 'FAIL %s\n' "$what"; failures=$((failures + 1)); fi
}

drive_c="$WINEPREFIX/drive_c"
figures="$drive_c/figures"
# The figures: boxes of 200 x 150 pt, one with a blank in its name.
mkdir -p "$figures"
for f in "plot 1" plot2; do cp "$here/tests/data/convert/halfred.eps" "$figures/$f.eps"; done
config_text="[vellora]"$'\r\n'"ghostscript=Z:${VELLORA_WIN_GS//\//\\}"$'\r\n'
out="$WINEPREFIX/out.txt"
run() { wine "$@" </dev/null >"$out" 2>&1; }
run_without_search_path() { WINEPATH= wine "$@" </dev/null >"$out" 2>&1; }
page_is_the_box() { [ "$(pdfinfo "$1" 2>/dev/null | sed -n 's/^Page size: *\([0-9.]* x [0-9.]*\) pts.*/\1/p')" = "200 x 150" ]; }
pdfs_are_the_boxes() { local f; for f in "$@"; do page_is_the_box "$figures/$f.pdf" || return 1; done; }
holds() { printf '%s' "$2" | cmp -s - "$1"; }
key_exists() { wine reg query "$1" >/dev/null 2>&1; }
value_exists() { wine reg query "$1" /v "$2" >/dev/null 2>&1; }
no_key() { local k; for k in "$@"; do ! key_exists "$k" || return 1; done; }
registry_tree() { wine reg query "$1" /s 2>/dev/null | tr -d '\r'; }

echo "== the portable copy ($(basename "$zip_file"))"
mkdir -p "$drive_c/portable"
unzip -q "$zip_file" -d "$drive_c/portable"
portable="C:\\portable\\vellora-$version\\vellora.exe"
verify "it converts figures named by a wildcard, loading only its own folder's libraries" \
  run "$portable" --convert 'C:\figures\*.eps'
verify "each PDF has its figure's box for its page" pdfs_are_the_boxes "plot 1" plot2
rm -f "$figures/"*.pdf
printf '%s' "$config_text" >"$drive_c/portable/vellora-$version/vellora.config"
verify "it reads its configuration from beside itself (Ghostscript there, none on the search path)" \
  run_without_search_path "$portable" --convert 'C:\figures\plot2.eps'
verify "  and converts with it" pdfs_are_the_boxes plot2
rm -f "$figures/"*.pdf

echo "== the installer ($(basename "$setup"))"
programs="$drive_c/Program Files"
installed="$programs/VELLORA"
start_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
programs_before="$(ls -A "$programs")"
start_menu_before="$(ls -A "$start_menu")"
appdata="$(winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null)"
mkdir -p "$appdata/vellora"
printf '%s' "$config_text" >"$appdata/vellora/vellora.config"

verify "a silent install ends well" run "$(winepath -w "$setup")" /S
verify "the program is under Program Files" test -f "$installed/vellora.exe" -a -f "$installed/platforms/qwindows.dll"
verify "a Start menu entry" test -f "$start_menu/VELLORA.lnk"
verify "\"Open with\" for .eps files" value_exists 'HKLM\Software\Classes\.eps\OpenWithProgids' VELLORA.eps
verify "  which starts the installed program on the file" test "$(registry_tree 'HKLM\Software\Classes\VELLORA.eps\shell\open\command' | sed -n 's/^ *(Default) *REG_SZ *//p')" = '"C:\Program Files\VELLORA\vellora.exe" "%1"'
verify "an entry in the list of installed programs" \
  value_exists 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VELLORA' UninstallString
verify "the installed program converts a figure, with Ghostscript from the user's configuration" \
  run_without_search_path 'C:\Program Files\VELLORA\vellora.exe' --convert 'C:\figures\plot 1.eps'
verify "  to a PDF of the figure's box" pdfs_are_the_boxes "plot 1"
verify "  and writes nothing beside itself" test ! -e "$installed/vellora.config"

# uninstall [FOLDER]: runs the uninstaller of the program installed in FOLDER (a Windows path;
# Program Files\VELLORA by default) silently. It goes on from a copy of itself in the temporary
# folder: this waits until it has removed itself.
uninstall() {
  local folder="${1:-C:\Program Files\VELLORA}" _
  run "$folder\uninstall.exe" /S || return 1
  for _ in $(seq 300); do [ -e "$(winepath -u "$folder\uninstall.exe" 2>/dev/null)" ] || return 0; sleep 0.1; done
  return 1
}
nothing_left() {
  verify "nothing is left under Program Files" test "$(ls -A "$programs")" = "$programs_before"
  verify "nothing is left in the Start menu" test "$(ls -A "$start_menu")" = "$start_menu_before"
}

echo "== the uninstaller"
verify "a silent uninstall ends well" uninstall
nothing_left
verify "nothing is left in the registry" no_key 'HKLM\Software\Classes\VELLORA.eps' 'HKLM\Software\Classes\.eps' \
  'HKLM\Software\Classes\Applications\vellora.exe' 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VELLORA'
verify "the user's configuration stays" holds "$appdata/vellora/vellora.config" "$config_text"

echo "== installed into a folder of the user's, where another program opens .eps files already"
wine reg add 'HKLM\Software\Classes\.eps' /ve /d OtherViewer.eps /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Classes\.eps\OpenWithProgids' /v OtherViewer.eps /d '' /f >/dev/null 2>&1
eps_before="$(registry_tree 'HKLM\Software\Classes\.eps')"
mkdir -p "$drive_c/Tools"
printf 'mine\r\n' >"$drive_c/Tools/notes.txt"
verify "a silent install into C:\\Tools ends well" run "$(winepath -w "$setup")" /S '/D=C:\Tools'
verify "  puts the program there" test -f "$drive_c/Tools/vellora.exe"
verify "  and \"Open with\" offers both programs" \
  test "$(registry_tree 'HKLM\Software\Classes\.eps\OpenWithProgids' | grep -c 'OtherViewer.eps\|VELLORA.eps')" = 2
verify "a silent uninstall ends well" uninstall 'C:\Tools'
verify "  and leaves the user's own file alone, and only that" test "$(ls -A "$drive_c/Tools")" = notes.txt
nothing_left
verify "the other program's hold on .eps files is as it was" test "$(registry_tree 'HKLM\Software\Classes\.eps')" = "$eps_before"

if [ "$failures" -gt 0 ]; then
  echo "== $failures check(s) failed; the last program's output:"
  cat "$out"
  exit 1
fi
echo "== every check passed"
