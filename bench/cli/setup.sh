#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the command-line benchmark compares with: epstopdf (Debian's texlive-font-utils, about
# 100 MB with the TeX it needs, so only this benchmark installs it, not scripts/setup.sh).
set -euo pipefail
command -v epstopdf >/dev/null && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: texlive-font-utils (epstopdf)"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends texlive-font-utils
