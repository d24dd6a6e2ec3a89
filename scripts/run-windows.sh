#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the Windows program, build-win/app/vellora.exe (or $VELLORA_WIN_BUILD_DIR), under Wine on
# the current display, building it first when it is missing or out of date. Arguments go to it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELLORA_WIN_BUILD_DIR:-$here/build-win}"
# A windowed Windows program under Wine without a display turns in a loop at full speed for good.
if [ -z "${DISPLAY:-}" ]; then
  echo "vellora.exe is a windowed program and Wine shows it on an X display, and none is set here." >&2
  echo "On a machine without one, run it in a virtual display:  xvfb-run -a ./scripts/run-windows.sh" >&2
  exit 1
fi

"$here/scripts/windows-toolchain.sh" >/dev/null
# shellcheck source=/dev/null
source "$("$here/scripts/windows-toolchain.sh" --print-dir)/env.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  "$VELLORA_WIN_QT_CMAKE" -S "$here" -B "$build" "${vellora_win_cmake_args[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELLORA_BUILD_TESTS=OFF -DVELLORA_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target vellora -j "$(nproc)" >/dev/null
exec wine "$build/app/vellora.exe" "$@"
