#!/usr/bin/env bash
# Installs whatever Debian packages are missing, then configures and builds
# Vextrel into build/. Safe to run again: it only does what is still needed.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${VEXTREL_BUILD_DIR:-$here/build}

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  # The PNG sizes of the icon are rendered at build time; the tests build and
  # unpack the Debian package and check the desktop entry and metainfo.
  librsvg2-bin dpkg-dev file appstream desktop-file-utils
  # The window under a private X server that goes away in the middle of a
  # run (ui.display_loss); xdotool kills the window's connection.
  xvfb xdotool
  # The program on Qt's Wayland platform under a private Weston
  # (ui.wayland_smoke).
  weston qt6-wayland
)

"$here/scripts/install-packages.sh" "${packages[@]}"

# CI sets VEXTREL_WERROR=ON: warnings fail the build.
cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  ${VEXTREL_WERROR:+-DVEXTREL_WERROR="$VEXTREL_WERROR"} >/dev/null
cmake --build "$build_dir"
