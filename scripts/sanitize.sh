#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs the
# tests. Any out-of-bounds access, leak, signed overflow or other undefined
# behaviour stops the test that caused it.
#
#   scripts/sanitize.sh [ctest options]        everything without Qt (core,
#       link, the key tester's detection, the command line) and their tests,
#       in build-asan/
#   scripts/sanitize.sh --gui [ctest options]  the window code too, in
#       build-asan-gui/, and the widget tests (ctest -L ui) against the
#       system's Qt, which is not itself sanitized
#
# Arguments after the mode go to ctest (e.g. -R settings).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

gui=OFF
if [ "${1:-}" = --gui ]; then
  gui=ON
  shift
fi

packages=(g++ cmake ninja-build libgtest-dev libgmock-dev)
if [ "$gui" = ON ]; then
  build_dir=${VEXTREL_ASAN_GUI_BUILD_DIR:-$here/build-asan-gui}
  # rsvg-convert renders the icon the windows show (src/ui).
  packages+=(pkg-config qt6-base-dev libgl-dev fonts-dejavu-core librsvg2-bin)
  # Only what the widget tests run: the windows, the tests and the
  # screenshot tool whose check is one of them.
  targets=(--target ui_tests vextrel_screenshots)
  ctest_selection=(-L ui)
else
  build_dir=${VEXTREL_ASAN_BUILD_DIR:-$here/build-asan}
  targets=()
  ctest_selection=()
fi
"$here/scripts/install-packages.sh" "${packages[@]}"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Debug: unoptimised code compiles three times faster under the sanitizers
# and finds the same faults.
cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVEXTREL_SANITIZE=ON -DVEXTREL_GUI="$gui" -DVEXTREL_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build_dir" "${targets[@]}"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build_dir"
ctest --output-on-failure --timeout 300 -j"$(nproc)" "${ctest_selection[@]}" "$@"
