#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Windows program and its tests into build-win/ (or $VELLORA_WIN_BUILD_DIR) with the
# toolchain of scripts/windows-toolchain.sh, and runs every test under Wine, headless, with the
# Windows Ghostscript (gswin32c.exe, found through PATH as the program finds it), in a Wine of
# its own: its own copy of the toolchain's prefix, or the caller's WINEPREFIX.
# CTest arguments are passed on (e.g. -R Platform).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELLORA_WIN_BUILD_DIR:-$here/build-win}"

# Quick when the toolchain is built: its parts are stamped.
"$here/scripts/windows-toolchain.sh"
toolchain="$("$here/scripts/windows-toolchain.sh" --print-dir)"
caller_prefix="${WINEPREFIX:-}"
# shellcheck source=/dev/null
source "$toolchain/env.sh"

"$VELLORA_WIN_QT_CMAKE" -S "$here" -B "$build" "${vellora_win_cmake_args[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELLORA_BUILD_TESTS=ON -DVELLORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

# Headless: the offscreen platform (Wine hands Qt only WINEQT_* variables, as QT_*), and no
# display for anything else to find.
unset DISPLAY WAYLAND_DISPLAY
export WINEQT_QPA_PLATFORM=offscreen

# A Wine of the run's own: a wineserver serves one prefix, and ending it ends every program in
# that prefix, so two runs in one prefix (or a run and a run-windows.sh window) would stop each
# other's. A WINEPREFIX the caller gives is used as it stands (made from the toolchain's when it
# is not there yet); otherwise the run works in a copy of the toolchain's, removed at its end.
own_copy=""
if [ -n "$caller_prefix" ]; then
  export WINEPREFIX="$caller_prefix"
  [ -e "$WINEPREFIX" ] || cp -a "$toolchain/wineprefix" "$WINEPREFIX"
else
  own_copy="$(mktemp -d "${TMPDIR:-/tmp}/vellora-wine.XXXXXX")"
  cp -a "$toolchain/wineprefix/." "$own_copy/"
  export WINEPREFIX="$own_copy"
fi

# One wineserver for the whole run, its services started before CTest: started by a test, they
# would inherit CTest's pipes and keep it waiting for good. The run stops it at its end only
# when it started it: one that was running already in the caller's prefix serves this run and
# goes on.
own_server=""
if wineserver -p >/dev/null 2>&1; then
  own_server=yes
fi
end_wine() {
  if [ -n "$own_server" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  if [ -n "$own_copy" ]; then
    # A test ended by its time limit leaves the small file systems it mounted there.
    awk -v copy="$own_copy/" 'index($2, copy) == 1 { print $2 }' /proc/mounts | sort -r | while IFS= read -r m; do
      umount -l "$m" 2>/dev/null || true
    done
    rm -rf "$own_copy"
  fi
}
trap end_wine EXIT
wine cmd /c exit </dev/null >/dev/null 2>&1

cd "$build"
if ctest --output-on-failure -j "$(nproc)" "$@"; then
  exit 0
fi
# Now and then a Windows program under Wine fails to start at all (no output, a hundredth of a
# second) while many start at once. What failed runs once more, alone; the list stays above.
echo "== the tests that failed run once more, one at a time"
ctest --output-on-failure --rerun-failed
