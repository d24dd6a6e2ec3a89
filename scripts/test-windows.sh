#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Windows program and its tests into build-win/ (or $VELLORA_WIN_BUILD_DIR) with the
# toolchain of scripts/windows-toolchain.sh, and runs every test under Wine, headless, with the
# Windows Ghostscript (gswin32c.exe, found through PATH as the program finds it).
# CTest arguments are passed on (e.g. -R Platform).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELLORA_WIN_BUILD_DIR:-$here/build-win}"

# Quick when the toolchain is built: its parts are stamped.
"$here/scripts/windows-toolchain.sh"
toolchain="$("$here/scripts/windows-toolchain.sh" --print-dir)"
# shellcheck source=/dev/null
source "$toolchain/env.sh"

"$VELLORA_WIN_QT_CMAKE" -S "$here" -B "$build" "${vellora_win_cmake_args[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELLORA_BUILD_TESTS=ON -DVELLORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

# Headless: the offscreen platform (Wine hands Qt only WINEQT_* variables, as QT_*), and no
# display for anything else to find.
unset DISPLAY WAYLAND_DISPLAY
export WINEQT_QPA_PLATFORM=offscreen

# One wineserver for the whole run, its services started before CTest: started by a test, they
# would inherit CTest's pipes and keep it waiting for good. It is stopped however the run ends.
wineserver -p >/dev/null 2>&1 || true   # one may be running already: it serves this run then
wine cmd /c exit </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT

cd "$build"
if ctest --output-on-failure -j "$(nproc)" "$@"; then
  exit 0
fi
# Now and then a Windows program under Wine fails to start at all (no output, a hundredth of a
# second) while many start at once. What failed runs once more, alone; the list stays above.
echo "== the tests that failed run once more, one at a time"
ctest --output-on-failure --rerun-failed
