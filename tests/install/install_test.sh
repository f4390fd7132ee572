#!/usr/bin/env bash
# Installs the build into a temporary prefix with `cmake --install` and checks
# the installed program works from there alone (scripts/check-installed.sh).
#
#   tests/install/install_test.sh BUILD_DIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_dir=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

cmake --install "$build_dir" --prefix "$root/usr" >/dev/null
"$here/scripts/check-installed.sh" "$root/usr"

