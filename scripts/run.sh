#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and starts the program.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "vellora is a desktop program and needs a display, and none is set here." >&2
  echo "On a machine without one, run it in a virtual display:  xvfb-run ./scripts/run.sh" >&2
  exit 1
fi
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
exec "${VELLORA_BUILD_DIR:-$here/build}/app/vellora" "$@"
