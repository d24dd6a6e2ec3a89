#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the tests twice, with AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/) and
# with ThreadSanitizer (build-tsan/), runs every test under each, and exits non-zero when a test
# fails or a sanitizer reports anything. Usage: scripts/sanitize.sh [asan|tsan]...
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
supp="$here/scripts/sanitizers"
kinds=("$@"); [ ${#kinds[@]} -gt 0 ] || kinds=(asan tsan)
jobs="$(nproc)"

# GCC's "undefined" leaves out a float's conversion to an integer it does not fit.
flags_asan="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer"
flags_tsan="-fsanitize=thread -fno-omit-frame-pointer"

build_kind() {
  local kind="$1" flags_var="flags_$1"
  local dir="$here/build-$kind"
  cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLORA_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="${!flags_var}" -DCMAKE_EXE_LINKER_FLAGS="${!flags_var}" >/dev/null
  cmake --build "$dir" -j "$jobs" >"$dir/build.log" 2>&1 || { tail -40 "$dir/build.log"; return 1; }
}

run_kind() {
  local kind="$1" dir="$here/build-$kind" log
  log="$dir/sanitizer-reports"
  rm -rf "$log"; mkdir -p "$log"
  # Every report also goes to a file, so one that a test swallows still fails the run.
  export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:log_path=$log/asan"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$log/ubsan"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp:log_path=$log/tsan"
  export QT_QPA_PLATFORM=offscreen
  local status=0
  # ThreadSanitizer needs a fixed address-space layout on kernels with wide mmap randomisation.
  local wrap=(); [ "$kind" = tsan ] && command -v setarch >/dev/null && wrap=(setarch "$(uname -m)" -R)
  (cd "$dir" && "${wrap[@]}" ctest --output-on-failure -j "$jobs") || status=1
  if [ -n "$(ls -A "$log")" ]; then
    echo "== $kind: sanitizer reports"; cat "$log"/*; status=1
  fi
  echo "== $kind: $([ $status -eq 0 ] && echo clean || echo FAILED)"
  return $status
}

overall=0
for kind in "${kinds[@]}"; do
  build_kind "$kind" && run_kind "$kind" || overall=1
done
exit $overall
