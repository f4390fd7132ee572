#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh"
# QEMU and a Debian kernel for the guest tests (ctest -L guest); only the
# tests need them, so they are not part of setup.sh.
"$here/scripts/guest/setup.sh" "${VEXTREL_BUILD_DIR:-$here/build}"
cd "${VEXTREL_BUILD_DIR:-$here/build}"
# Widget tests need no display.
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --timeout 300 -j"$(nproc)" "$@"
