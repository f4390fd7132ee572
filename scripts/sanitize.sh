#!/usr/bin/env bash
# Builds everything that does not need Qt (core, link, the command line and
# their tests) with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/, then runs those tests. Any out-of-bounds access, leak, signed
# overflow or other undefined behaviour stops the test that caused it.
# Arguments go to ctest (e.g. -R settings).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${VEXTREL_ASAN_BUILD_DIR:-$here/build-asan}

"$here/scripts/install-packages.sh" g++ cmake ninja-build libgtest-dev libgmock-dev

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Debug: unoptimised code compiles three times faster under the sanitizers
# and finds the same faults.
cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVEXTREL_SANITIZE=ON -DVEXTREL_GUI=OFF -DVEXTREL_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build_dir"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build_dir"
ctest --output-on-failure --timeout 300 -j"$(nproc)" "$@"
