#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh"
cd "${VEXTREL_BUILD_DIR:-$here/build}"
# Widget tests need no display.
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --timeout 300 -j"$(nproc)" "$@"
