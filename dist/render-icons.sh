#!/usr/bin/env bash
# Renders the application icon into an icon theme tree:
#
#   dist/render-icons.sh OUTDIR
#
# writes OUTDIR/hicolor/scalable/apps/org.vextrel.vextrel.svg and
# OUTDIR/hicolor/NxN/apps/org.vextrel.vextrel.png for N = 16 24 32 48 64 128
# 256, the sizes desktops look for before they scale the SVG themselves.
# Install OUTDIR/hicolor into share/icons/. Needs rsvg-convert (Debian's
# librsvg2-bin), which it installs when it is missing.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: dist/render-icons.sh OUTDIR" >&2
  exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
name=org.vextrel.vextrel
svg=$here/icons/$name.svg
out=$1/hicolor
sizes=(16 24 32 48 64 128 256)

if ! command -v rsvg-convert >/dev/null; then
  "$root/scripts/install-packages.sh" librsvg2-bin
fi

mkdir -p "$out/scalable/apps"
cp "$svg" "$out/scalable/apps/$name.svg"
for size in "${sizes[@]}"; do
  dir=$out/${size}x${size}/apps
  mkdir -p "$dir"
  # Written beside the target and renamed, so an interrupted render never
  # leaves a truncated icon behind for the next build to take as done.
  rsvg-convert --width "$size" --height "$size" --format png \
    --output "$dir/.$name.png.tmp" "$svg"
  mv -f "$dir/.$name.png.tmp" "$dir/$name.png"
done
echo "render-icons: $name in ${sizes[*]} px and scalable, in $out"
