#!/usr/bin/env bash
# Sets everything up, builds, and starts the program (arguments are passed on).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh"
exec "${VEXTREL_BUILD_DIR:-$here/build}/bin/vextrel" "$@"
