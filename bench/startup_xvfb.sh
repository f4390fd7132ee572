#!/usr/bin/env bash
# Start-up of the main window against a bare Qt window with 84 buttons, in
# one run, on a real X server: a private Xvfb, with openbox as the window
# manager when it is installed. The two programs take turns, so a machine
# that gets busier slows both alike.
#
#   bench/startup_xvfb.sh [BUILD_DIR] [RUNS]
#
# Prints the median wall time of each (process start to exit once the
# window is shown) and their ratio.
set -euo pipefail

build_dir=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}
runs=${2:-40}
ui=$build_dir/bin/bench_ui_startup
bare=$build_dir/bin/bench_bare_window
for program in "$ui" "$bare"; do
  [[ -x $program ]] || { echo "startup_xvfb: $program not built" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "startup_xvfb: Xvfb is not installed" >&2; exit 2; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd: Xvfb picks a free display and writes its number when ready.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
read -r -t 10 -u "$fd" display || { echo "startup_xvfb: Xvfb did not start" >&2; exit 2; }
export DISPLAY=:$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work
manager=none
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
  manager=openbox
  sleep 0.5
fi

elapsed_us() {
  local start end
  start=$(date +%s%N)
  "$1" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

for _ in 1 2 3; do "$ui" >/dev/null 2>&1; "$bare" >/dev/null 2>&1; done
: >"$work/ui"
: >"$work/bare"
for _ in $(seq "$runs"); do
  elapsed_us "$ui" >>"$work/ui"
  elapsed_us "$bare" >>"$work/bare"
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ui_us=$(median "$work/ui")
bare_us=$(median "$work/bare")
awk -v u="$ui_us" -v b="$bare_us" -v n="$runs" -v m="$manager" 'BEGIN {
  printf "main window %.1f ms, bare window %.1f ms (medians of %d, window manager: %s): %.2fx\n",
         u / 1000, b / 1000, n, m, u / b }'
