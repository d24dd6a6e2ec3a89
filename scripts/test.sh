#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs every test headless through CTest; then once more in
# a German user's locale, whose numbers have a decimal comma and whose system texts are German.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
cd "${VELLORA_BUILD_DIR:-$here/build}"
ctest --output-on-failure -j "$(nproc)"

german=de_DE.UTF-8
if ! locale -a 2>/dev/null | grep -qiE '^de_DE\.utf-?8$'; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Generating the locale $german"
  $sudo localedef -i de_DE -f UTF-8 "$german"
fi
# The tests of time and memory limits, of ended programs and of the package, which no locale
# changes, run once.
LC_ALL="$german" ctest --output-on-failure -j "$(nproc)" \
  -E 'AllocatesWithoutEnd|TakesEverMoreMemory|NeverEnds|KilledDuringAConversion|^Install\.'
