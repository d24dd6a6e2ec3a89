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

# shellcheck source=scripts/windows-program.sh
source "$here/scripts/windows-program.sh"
exec wine "$build/app/vellora.exe" "$@"
