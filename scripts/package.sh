#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package (vellora_<version>_<architecture>.deb) into dist/ (or $1), from a
# release build of its own in build-package/, and prints its path.
#   sudo apt-get install ./dist/vellora_*.deb     installs it;  sudo apt-get remove vellora  removes it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$here/dist}" && cd "${1:-$here/dist}" && pwd)"
build="$here/build-package"
"$here/scripts/setup.sh"
VELLORA_BUILD_DIR="$build" "$here/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release -DVELLORA_BUILD_TESTS=OFF -DVELLORA_BUILD_BENCH=OFF
cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
rm -rf "$out/_CPack_Packages"
ls "$out"/vellora_*.deb
