#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the README's pictures of the Windows program: starts vellora.exe under Wine in Xvfb as a
# new user would meet it, with three figures on its command line, and saves the first-start
# configuration dialog, the main window and the progress dialog of a real conversion with
# gswin32c.exe as PNGs in docs/ (windows-*.png). Needs xvfb, xdotool and imagemagick.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELLORA_WIN_BUILD_DIR:-$here/build-win}"
for p in xvfb xauth xdotool imagemagick; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || {
    sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get install -y -qq --no-install-recommends "$p"; }
done
# shellcheck source=scripts/windows-program.sh
source "$here/scripts/windows-program.sh"
# A Wine of its own, in a copy of the toolchain's prefix: a Wine session of that prefix still
# running would show the windows on its own display, and ending it would end other people's
# programs there.
toolchain_prefix="$WINEPREFIX"
WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/vellora-pictures.XXXXXX")"
export WINEPREFIX
trap 'rm -rf "$WINEPREFIX"' EXIT
cp -a "$toolchain_prefix/." "$WINEPREFIX/"

# Ghostscript where its 32-bit installer puts it, that folder on the search path in place of the
# toolchain's, as the first start then shows it.
# (No Wine program may run here before the display is there: it would start the prefix's session
# without one.)
gs_bin='C:\Program Files (x86)\gs\gs10.00.0\bin'
mkdir -p "$WINEPREFIX/drive_c/Program Files (x86)/gs/gs10.00.0/bin"
cp "$VELLORA_WIN_GS" "$WINEPREFIX/drive_c/Program Files (x86)/gs/gs10.00.0/bin/"
toolchain_gs="Z:$(dirname "$VELLORA_WIN_GS" | tr / '\\')"
WINEPATH="${WINEPATH/"$toolchain_gs"/"$gs_bin"}"

# A folder of the prefix's drive C: for the program and its figures, as a Windows user has them.
work="$WINEPREFIX/drive_c/vellora-pictures"
mkdir -p "$work/app" "$work/figures"
cp "$build/app/vellora.exe" "$work/app/"   # a program folder without a configuration yet
# Figures that keep Ghostscript busy for a moment each, so the progress dialog can be seen.
for i in 1 2 3; do
  printf '%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 %d 100\n%%%%EndComments\n0 1 40000000 { pop } for\n0 0 1 setrgbcolor 0 0 %d 100 rectfill\n%%%%EOF\n' \
    $((i * 60)) $((i * 60)) > "$work/figures/plot $i.eps"
done
out="$here/docs"
mkdir -p "$out"

xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
  set -u
  out="$1"; work="$2"
  wineserver -p >/dev/null 2>&1 || true; wine cmd /c exit </dev/null >/dev/null 2>&1
  trap "wineserver -k 2>/dev/null" EXIT
  cd "$work/figures"
  wine "$work/app/vellora.exe" "plot 1.eps" "plot 2.eps" "plot 3.eps" >/dev/null 2>&1 & app=$!
  win() { for _ in $(seq 100); do id=$(xdotool search --name "$1" 2>/dev/null | head -1); [ -n "$id" ] && { echo "$id"; return; }; sleep 0.2; done; echo "no window $1" >&2; return 1; }
  # The whole screen, cut to the window: there is no window manager, so no frame either.
  shot() {
    local id geometry; id="$(win "$1")" || return 1; sleep 1
    geometry="$(xdotool getwindowgeometry --shell "$id" | tr "\n" " ")"
    eval "$geometry"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/$2.png"
  }
  key() { xdotool windowfocus --sync "$(win "$1")"; xdotool key --clearmodifiers "${@:2}"; }

  shot "^New configuration" windows-config   # first start: no configuration beside the program
  key "^New configuration" Escape
  main="VELLORA for Windows"
  sleep 2
  shot "$main" windows-main
  key "$main" ctrl+c                           # Convert
  shot "^Converting" windows-converting
  for _ in $(seq 60); do [ -e "plot 3.pdf" ] && break; sleep 0.5; done
  for f in *.pdf; do echo "converted: $f, $(pdfinfo "$f" | grep "Page size")"; done
  kill $app 2>/dev/null || true
' bash "$out" "$work"
for f in "$out"/windows-*.png; do
  /usr/bin/convert "$f" -strip -define png:compression-level=9 "$f"
done
ls -la "$out"/windows-*.png
