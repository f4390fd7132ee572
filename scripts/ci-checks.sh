#!/usr/bin/env bash
# The checks CI runs after the test suite: the format check, the sanitizer
# builds (everything without Qt with its tests; then the window code with the
# widget tests), and a short run of each fuzz target (VEXTREL_CI_FUZZ_SECONDS
# each, default 5) so that they keep working.
# Expects build/ configured by scripts/setup.sh (scripts/test.sh does that).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${VEXTREL_BUILD_DIR:-$here/build}

step() {
  echo "== $*"
}

step "format check"
"$here/scripts/install-packages.sh" clang-format
# Configure again so that a clang-format installed just now is found.
cmake -S "$here" -B "$build_dir" >/dev/null
cmake --build "$build_dir" --target format-check

step "sanitizer build and tests"
"$here/scripts/sanitize.sh"

step "sanitizer build of the window code and the widget tests"
"$here/scripts/sanitize.sh" --gui

step "fuzz targets"
"$here/scripts/fuzz.sh" "${VEXTREL_CI_FUZZ_SECONDS:-5}"
