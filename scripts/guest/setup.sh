#!/usr/bin/env bash
# Gets what the QEMU guest tests need: QEMU, a static busybox, python3 and a
# Debian kernel with its modules. The kernel package is downloaded and
# unpacked into the build tree, never installed on this machine; a second run
# finds it there and downloads nothing.
#
#   scripts/guest/setup.sh [BUILD_DIR]
#
# Leaves BUILD_DIR/guest/kernel/{vmlinuz,modules/,version}.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_dir=${1:-${VEXTREL_BUILD_DIR:-$here/build}}
guest_dir=$build_dir/guest
cache=$guest_dir/cache
kernel=$guest_dir/kernel

# gcc builds the static helper the guest runs (guesthelper.c).
"$here/scripts/install-packages.sh" qemu-system-x86 busybox-static python3 gcc

# linux-image-amd64 is a metapackage: the kernel itself is the versioned
# package it depends on (linux-image-6.1.0-NN-amd64).
resolve() {
  apt-cache depends linux-image-amd64 2>/dev/null |
    awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ { print $2; exit }'
}
image=$(resolve)
if [ -z "$image" ]; then
  # No package lists yet (a fresh container): fetch them once.
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  image=$(resolve)
fi
if [ -z "$image" ]; then
  echo "guest setup: apt cannot resolve linux-image-amd64" >&2
  exit 1
fi
release=${image#linux-image-}

if [ -f "$kernel/version" ] && [ "$(cat "$kernel/version")" = "$release" ] &&
  [ -f "$kernel/vmlinuz" ]; then
  exit 0
fi

mkdir -p "$cache"
download() {
  echo "guest setup: downloading $image"
  # As root, apt-get download wants to drop to user _apt, who may not write
  # into the build tree: it would warn and go on as root anyway.
  (cd "$cache" && apt-get download -qq -o APT::Sandbox::User=root "$image")
}
unpack() {
  rm -rf "$kernel" "$guest_dir/unpack"
  mkdir -p "$guest_dir/unpack"
  dpkg-deb -x "$(ls "$cache/${image}"_*.deb | head -n1)" "$guest_dir/unpack"
}
ls "$cache/${image}"_*.deb >/dev/null 2>&1 || download
if ! unpack; then
  # A download cut short: fetch it again, once.
  rm -f "$cache/${image}"_*.deb
  download
  unpack
fi
mkdir -p "$kernel"
mv "$guest_dir/unpack/boot/vmlinuz-$release" "$kernel/vmlinuz"
mv "$guest_dir/unpack/lib/modules/$release" "$kernel/modules"
rm -rf "$guest_dir/unpack"
# Written last: its presence says the unpacking finished.
echo "$release" >"$kernel/version"
echo "guest setup: kernel $release in $kernel"
