#!/usr/bin/env bash
# Builds the Debian package with one command, from a fresh clone:
#
#   scripts/package.sh
#
# installs the Debian packages the build and the packaging need, builds the
# program (Release, with Debian's hardening flags, without tests or
# benchmarks) into build-package/ (VEXTREL_PACKAGE_BUILD_DIR), makes
# build-package/packages/vextrel_VERSION_ARCH.deb with cpack (dependencies
# computed by dpkg-shlibdeps), then unpacks it into a temporary folder and
# checks that the unpacked program works on its own shipped files
# (scripts/check-installed.sh). Prints the package's name, size and
# dependencies.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${VEXTREL_PACKAGE_BUILD_DIR:-$here/build-package}

"$here/scripts/install-packages.sh" g++ cmake ninja-build pkg-config qt6-base-dev libgl-dev \
  fonts-dejavu-core librsvg2-bin gzip dpkg-dev file

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The flags Debian builds its own packages with: stack protection, fortified
# functions, read-only relocations bound at start-up.
flags() {
  DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"
}
CXXFLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" LDFLAGS=$(flags LDFLAGS) \
  cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVEXTREL_TESTS=OFF -DVEXTREL_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build_dir"

packages=$build_dir/packages
rm -rf "$packages"
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$packages" >/dev/null
debs=("$packages"/vextrel_*.deb)
deb=${debs[0]}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg -x "$deb" "$work/root"
"$here/scripts/check-installed.sh" "$work/root/usr"

echo "package: $deb ($(stat -c %s "$deb") bytes)"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
