# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that start the Windows program: loads the toolchain's environment (the
# Wine prefix and the search path for its DLLs) and builds $build/app/vellora.exe when it is
# missing or out of date. Needs $here (the work tree) and $build set.
"$here/scripts/windows-toolchain.sh" >/dev/null
# shellcheck source=/dev/null
source "$("$here/scripts/windows-toolchain.sh" --print-dir)/env.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  "$VELLORA_WIN_QT_CMAKE" -S "$here" -B "$build" "${vellora_win_cmake_args[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELLORA_BUILD_TESTS=OFF -DVELLORA_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target vellora -j "$(nproc)" >/dev/null
