#!/usr/bin/env bash
# Builds the Debian package from the build folder with cpack, unpacks it with
# dpkg -x and checks the unpacked program works on its own shipped files
# (scripts/check-installed.sh), and the package's fields.
#
#   tests/install/package_test.sh BUILD_DIR [CPACK]
#
# Exit status 77 (skipped) where Debian's packaging tools are missing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_dir=$1
cpack=${2:-cpack}
for tool in dpkg-deb dpkg-shlibdeps file; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool not found (Debian packages dpkg-dev and file)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! out=$("$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/packages" 2>&1); then
  printf '%s\n' "$out"
  echo "FAILED: cpack -G DEB"
  exit 1
fi
debs=("$work"/packages/vextrel_*.deb)
deb=${debs[0]}
echo "built $(basename "$deb"), $(stat -c %s "$deb") bytes"

failed=0
field() {
  dpkg-deb -f "$deb" "$1"
}
depends=$(field Depends)
[[ $depends == *libqt6gui6* && $depends == *libc6* ]] ||
  { echo "FAILED: Depends is not computed from the program: $depends"; failed=1; }
[[ $depends == *fonts-dejavu-core* ]] || { echo "FAILED: Depends lacks the font: $depends"; failed=1; }
for name in Package:vextrel Section:utils Homepage:https://vextrel.example.org/; do
  value=$(field "${name%%:*}")
  [ "$value" = "${name#*:}" ] || { echo "FAILED: ${name%%:*} is '$value'"; failed=1; }
done
[ -n "$(field Maintainer)" ] || { echo "FAILED: no Maintainer"; failed=1; }
[[ $depends == *adduser* ]] || { echo "FAILED: Depends lacks adduser (postinst): $depends"; failed=1; }
echo "Depends: $depends"
recommends=$(field Recommends)
for wanted in qt6-wayland xdg-utils; do
  [[ ", $recommends," == *", $wanted,"* ]] ||
    { echo "FAILED: Recommends lacks $wanted: $recommends"; failed=1; }
done
echo "Recommends: $recommends"

contents=$(dpkg-deb -c "$deb")
# The documents the manual page's SEE ALSO names are shipped where it says.
named=$(sed -n '/^\.SH SEE ALSO/,$p' "$here/dist/vextrel.1" | grep -o '[a-z\\-]*\.md\.gz' | sed 's/\\//g')
[ "$(printf '%s\n' "$named" | grep -c .)" -ge 3 ] ||
  { echo "FAILED: the manual page's SEE ALSO names no shipped documents: $named"; failed=1; }
for doc in $named; do
  [[ $contents == *" ./usr/share/doc/vextrel/$doc"* ]] ||
    { echo "FAILED: the manual page names $doc, which the package lacks"; failed=1; }
done
# The PS/2 keyboard's group, rules and driver: the rule and the modules-load.d
# file where udev and systemd read them, the group made on install.
for path in ./usr/lib/udev/rules.d/60-vextrel.rules ./usr/lib/modules-load.d/vextrel.conf; do
  [[ $contents == *" $path"* ]] || { echo "FAILED: the package lacks $path"; failed=1; }
done
dpkg-deb -e "$deb" "$work/control"
if [ -x "$work/control/postinst" ] && grep -q 'addgroup --system vextrel' "$work/control/postinst"; then
  sh -n "$work/control/postinst" || { echo "FAILED: postinst does not parse"; failed=1; }
else
  echo "FAILED: no executable postinst that makes the group vextrel"
  failed=1
fi

dpkg -x "$deb" "$work/root"
"$here/scripts/check-installed.sh" "$work/root/usr" || failed=1
exit "$failed"
