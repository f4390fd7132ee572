#!/usr/bin/env bash
# Renders the pictures of the windows shown in the README into docs/images/
# (or the folder given), with the offscreen platform: no display needed.
#
#   scripts/screenshots.sh [OUTDIR]
#
# Builds first (scripts/setup.sh), then runs build/bin/vextrel_screenshots,
# which starts the program as `vextrel` does on the emulated keyboard and
# grabs each window as a user reaches it.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${VEXTREL_BUILD_DIR:-$here/build}
out=${1:-$here/docs/images}

"$here/scripts/setup.sh"
cmake --build "$build_dir" --target vextrel_screenshots
# Nothing of the user's desktop (theme, fonts, scale) in the pictures.
env -u QT_SCALE_FACTOR -u QT_STYLE_OVERRIDE -u QT_FONT_DPI QT_QPA_PLATFORM=offscreen \
  XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}" \
  "$build_dir/bin/vextrel_screenshots" "$out"
