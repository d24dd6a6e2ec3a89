#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the README's pictures: starts the program under Xvfb as a new user would meet it, opens
# each window with the keyboard, and saves each window as a PNG in docs/ (the Preview's from a
# second start with a figure given on the command line).
# Needs xvfb, xdotool and imagemagick (installed here when missing).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELLORA_BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh"
for p in xdotool imagemagick; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || {
    sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get install -y -qq --no-install-recommends "$p"; }
done
"$here/scripts/build.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app" "$work/figures/posters" "$work/bin"
cp "$build/app/vellora" "$work/app/"
# A Ghostscript that takes its time, so the progress dialog stays up long enough to be seen.
printf '#!/bin/sh\nsleep 1\nexec /usr/bin/gs "$@"\n' > "$work/bin/gs"
chmod +x "$work/bin/gs"
for i in 1 2 3; do
  printf '%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 %d 100\n%%%%EndComments\n0 0 1 setrgbcolor 0 0 %d 100 rectfill\n%%%%EOF\n' \
    $((i * 60)) $((i * 60)) > "$work/figures/plot $i.eps"
done
cp "$work/figures/plot 1.eps" "$work/figures/posters/poster.eps"
# A figure whose label runs past its box, for the Preview window.
mkdir -p "$work/cut"
cat > "$work/cut/cut.eps" <<'EPS'
%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 140 90
%%EndComments
1 0.85 0.6 setrgbcolor -12 0 180 93 rectfill
0.6 0 0 setrgbcolor 6 setlinewidth 70 40 34 0 360 arc stroke
0 setgray /Helvetica-Bold findfont 24 scalefont setfont -10 68 moveto (Too wide a label) show
%%EOF
EPS

export PATH="$work/bin:$PATH"
out="$here/docs"
mkdir -p "$out"

xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
  set -u
  out="$1"; work="$2"
  cd "$work/figures"
  "$work/app/vellora" & app=$!
  win() { for _ in $(seq 50); do id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1); [ -n "$id" ] && { echo "$id"; return; }; sleep 0.2; done; echo "no window $1" >&2; return 1; }
  shot() { sleep 0.6; local id; id=$(win "$1") || return 1; import -window "$id" "$out/$2.png"; }
  key() { xdotool windowfocus --sync "$(win "$1")"; xdotool key --clearmodifiers "${@:2}"; }

  shot "^New configuration" config          # first start: no configuration yet
  key "^New configuration" Escape
  main="VELLORA for"
  key "$main" ctrl+d                        # Select > Directory
  shot "^Select directory" selectdir
  key "^Select directory" Return
  sleep 1
  shot "$main" main
  key "$main" ctrl+c                        # Convert
  shot "^Converting" converting
  sleep 4
  key "$main" alt+h a                       # Help > About
  shot "^About" about
  key "^About" Escape
  key "$main" ctrl+n                        # Configuration > New, then ">>"
  key "^New configuration" Tab Tab Tab Tab space
  shot "^Searching for GhostScript" locator || true
  kill $app 2>/dev/null || true
  wait $app 2>/dev/null
  # The Preview of a figure given on the command line, its PDF drawn as the conversion writes it.
  "$work/app/vellora" "$work/cut/cut.eps" & app=$!
  key "^New configuration" Escape
  key "$main" Tab F3                        # the list, then its Preview
  win "^Preview" >/dev/null
  sleep 2
  key "$main" ctrl+c                        # Convert: the Preview shows the new PDF
  sleep 4
  shot "^Preview" preview
  xdotool windowraise "$(win "$main")"; sleep 0.5
  shot "$main" after-run                    # the status bar says the run cut the figure
  xdotool windowraise "$(win "^Preview")"
  key "^Preview" alt+d                      # Convert with the drawing'"'"'s box
  sleep 4
  shot "^Preview" preview-drawing
  kill $app 2>/dev/null || true
' bash "$out" "$work"
for f in "$out"/*.png; do
  /usr/bin/convert "$f" -strip -define png:compression-level=9 "$f"
done
ls -la "$out"
