#!/usr/bin/env bash
# Checks an installed Vextrel: the files where they belong, and the program
# working from them alone, away from any build folder.
#
#   scripts/check-installed.sh PREFIX
#
# PREFIX is where it was installed (cmake --install build --prefix PREFIX, or
# the usr/ of an unpacked package). The program runs in a temporary folder,
# without VEXTREL_DATA_DIR, without a display and with QT_QPA_PLATFORM naming
# a platform that needs one, so it has to find share/vextrel/ by itself and
# draw the legend sheet offscreen. Exit status 0 when everything holds.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: scripts/check-installed.sh PREFIX" >&2
  exit 2
fi
prefix=$(cd "$1" && pwd)
id=org.vextrel.vextrel
program=$prefix/bin/vextrel
data=$prefix/share/vextrel
failed=0

fail() {
  echo "FAILED: $*"
  failed=1
}

for file in bin/vextrel \
  share/vextrel/{attr,attrkey,matrix,makecode,makecodekey,default}.txt \
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
  share/icons/hicolor/scalable/apps/$id.svg; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
[ -x "$program" ] || fail "bin/vextrel is not executable"
if [ -f "$prefix/share/man/man1/vextrel.1.gz" ]; then
  gzip -t "$prefix/share/man/man1/vextrel.1.gz" || fail "share/man/man1/vextrel.1.gz is not gzip"
elif [ ! -f "$prefix/share/man/man1/vextrel.1" ]; then
  fail "share/man/man1/vextrel.1(.gz) is not installed"
fi
icons=$(cd "$prefix/share/icons/hicolor" && ls -d [0-9]*x[0-9]* 2>/dev/null | sort -n | tr '\n' ' ' || true)
echo "installed icon sizes: scalable ${icons:-(no PNG renders: rsvg-convert was missing at build time)}"
((failed == 0)) || exit 1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program as a user starts it: no hint of where its data lies, no display.
run() {
  (cd "$work" && env -u VEXTREL_DATA_DIR -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
    "$program" "$@")
}

if out=$(run check "$data/default.txt" 2>&1) &&
  [ "$out" = "$data/default.txt: ok, 78 keys and 6 key-lock positions" ]; then
  echo "ok: vextrel check share/vextrel/default.txt"
else
  fail "vextrel check share/vextrel/default.txt: $out"
fi

if out=$(run report "$data/default.txt" report.txt 2>&1) &&
  head -c 25 "$work/report.txt" | grep -q '^Key Number:1 (Single Key)'; then
  echo "ok: vextrel report share/vextrel/default.txt report.txt"
else
  fail "vextrel report share/vextrel/default.txt: $out"
fi

if out=$(run legend "$data/default.txt" sheet.pdf 2>&1) &&
  [ -z "$out" ] && [ "$(head -c 5 "$work/sheet.pdf")" = "%PDF-" ]; then
  echo "ok: vextrel legend share/vextrel/default.txt sheet.pdf (no display)"
else
  fail "vextrel legend share/vextrel/default.txt sheet.pdf: $out"
fi

# The program alone, without its data: the message names both folders.
mkdir -p "$work/moved/bin"
cp "$program" "$work/moved/bin/"
if out=$(cd "$work" && env -u VEXTREL_DATA_DIR moved/bin/vextrel check "$data/default.txt" 2>&1); then
  fail "a program without its table files accepted $data/default.txt"
elif [[ $out == *"$work/moved/bin (no attr.txt)"*"$work/moved/share/vextrel (no such folder)"* ]]; then
  echo "ok: without its table files the program names both folders"
else
  fail "without its table files: $out"
fi

exit "$failed"
