#!/usr/bin/env bash
# Installs the build into a temporary prefix with `cmake --install` and checks
# the installed program works from there alone (scripts/check-installed.sh);
# then appstreamcli validate-tree on the installed desktop files, when there.
#
#   tests/install/install_test.sh BUILD_DIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_dir=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

cmake --install "$build_dir" --prefix "$root/usr" >/dev/null
"$here/scripts/check-installed.sh" "$root/usr"

if command -v appstreamcli >/dev/null; then
  out=$(appstreamcli validate-tree --no-net --pedantic "$root" 2>&1) || {
    echo "FAILED: appstreamcli validate-tree on the installed files"
    printf '%s\n' "$out"
    exit 1
  }
  if printf '%s\n' "$out" | grep -qE '^ *[EWIP]: '; then
    echo "FAILED: appstreamcli validate-tree on the installed files"
    printf '%s\n' "$out"
    exit 1
  fi
  echo "ok: appstreamcli validate-tree on the installed files"
else
  echo "skipped: appstreamcli validate-tree (Debian package appstream not installed)"
fi
