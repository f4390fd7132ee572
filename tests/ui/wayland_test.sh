#!/usr/bin/env bash
# The program on Qt's Wayland platform under a private Weston:
#
#  1. map: the main program (emulated keyboard) under Weston's headless
#     backend; Weston's own scene graph must list its main window as a mapped
#     top-level whose app id is the desktop entry's, org.vextrel.vextrel (the
#     compositor takes the window's icon and name from that entry).
#  2. keys: the key tester (tester_harness) under Weston's X11 backend inside a
#     private Xvfb, the keys typed into Xvfb with xdotool: Weston hands them on
#     as Wayland key events, and the tester must tell the left modifiers from
#     the right ones and show a letter.
#
#   wayland_test.sh VEXTREL TESTER_HARNESS QT_PLATFORM_PLUGIN_DIR
#
# Exit 77 (skipped) when weston or Qt's Wayland platform plugin (qt6-wayland)
# is missing; case 2 is left out, with a note, when Xvfb or xdotool is.
set -u
program=$1
harness=$2
plugins=$3
for f in "$program" "$harness"; do
  [ -x "$f" ] || { echo "FAIL: no program $f"; exit 1; }
done
# within, start_xvfb
source "$(dirname "$0")/xserver.sh"
command -v weston >/dev/null || { echo "SKIP: weston is not installed"; exit 77; }
command -v weston-debug >/dev/null || { echo "SKIP: weston-debug is not installed"; exit 77; }
if ! ls "$plugins"/libqwayland-*.so >/dev/null 2>&1; then
  echo "SKIP: no Qt Wayland platform plugin in $plugins (qt6-wayland)"
  exit 77
fi

# Weston wants a private runtime directory (mode 0700) for its socket.
work=$(mktemp -d)
chmod 700 "$work"
export XDG_RUNTIME_DIR=$work
weston_pid=
xvfb_pid=
app_pid=
stop() {
  {
    [ -n "$app_pid" ] && kill -KILL "$app_pid"
    # Weston ends its own helper clients (shell, panel, keyboard) on TERM.
    [ -n "$weston_pid" ] && kill -TERM "$weston_pid"
    [ -n "$xvfb_pid" ] && kill -KILL "$xvfb_pid"
    wait
  } 2>/dev/null
  app_pid= weston_pid= xvfb_pid=
}
cleanup() {
  stop
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL ($case_name): $*"
  for f in "$work"/*.log; do
    echo "--- $(basename "$f"):"
    tail -n 40 "$f"
  done
  failures=$((failures + 1))
}

# start_weston SOCKET OPTIONS...: Weston on $work/SOCKET, fails when the
# socket does not come up.
start_weston() {
  local socket=$1
  shift
  weston --socket="$socket" --idle-time=0 --debug --log="$work/weston.log" "$@" \
    >"$work/weston-out.log" 2>&1 &
  weston_pid=$!
  within 10 test -S "$work/$socket"
}

# Runs a client on the Wayland platform only: no X display to fall back on.
wayland_client() {
  env -u DISPLAY WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$@"
}

scene_has() {
  WAYLAND_DISPLAY="$socket" timeout 5 weston-debug scene-graph >"$work/scene" 2>/dev/null
  grep -q "$1" "$work/scene"
}

# --- 1. map ---
case_name=map
socket=vx-map
if ! start_weston "$socket" --backend=headless-backend.so; then
  fail "weston did not start"
else
  wayland_client "$program" --port sim >"$work/program.log" 2>&1 &
  app_pid=$!
  # Weston names a top-level by its title and its app id.
  toplevel="role xdg_toplevel, .*top-level window 'VEXTREL  VER1.2' of org.vextrel.vextrel,"
  if ! within 10 scene_has "$toplevel"; then
    fail "the main window is not a mapped top-level in Weston's scene graph"
    cat "$work/scene"
  elif ! kill -0 "$app_pid" 2>/dev/null; then
    fail "the program ended"
  else
    echo "ok (map): $(grep -o "top-level window 'VEXTREL  VER1.2'[^,]*" "$work/scene")"
    grep -A1 "top-level window 'VEXTREL  VER1.2'" "$work/scene" | tail -n1 | sed 's/^\s*/  placed by weston: /'
  fi
fi
stop
rm -f "$work"/*.log

# --- 2. keys ---
case_name=keys
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "note: Xvfb or xdotool missing, keys not run"
  exit $((failures > 0))
fi
if ! start_xvfb 1280x1024; then
  fail "Xvfb did not start"
  exit 1
fi
socket=vx-keys
if ! DISPLAY=$display start_weston "$socket" --backend=x11-backend.so --use-pixman \
  --width=1200 --height=900; then
  fail "weston did not start on Xvfb"
  exit 1
fi
wayland_client "$harness" >"$work/harness.log" 2>&1 &
app_pid=$!
# Whether the tester showed $1 after line $from of the harness's output.
from=0
shown() { tail -n +$((from + 1)) "$work/harness.log" | grep -qF "label \"$1 |"; }
if ! within 10 scene_has "top-level window 'Test Virtual key codes' of tester_harness"; then
  fail "the key tester is not a mapped top-level"
  exit 1
fi
# Xvfb's keymap is the evdev one (X keycode = Linux key code + 8); keycodes
# rather than keysym names, since xdotool holds Shift_L to reach Shift_R.
# X keycode, what the tester shows; each shows something other than the one
# before it, since the harness prints the label only when it changes.
keys=(
  "62 Shift(R)" "50 Shift(L)" "105 Ctrl(R)" "37 Ctrl(L)" "108 Alt(R)" "64 Alt(L)"
  "38 61(ASCII)     a"
)
# The pointer over Weston's window, so that Xvfb sends it the keys.
DISPLAY=$display xdotool mousemove 600 450
for entry in "${keys[@]}"; do
  code=${entry%% *}
  want=${entry#* }
  from=$(wc -l <"$work/harness.log")
  DISPLAY=$display xdotool keydown "$code" sleep 0.05 keyup "$code"
  if within 5 shown "$want"; then
    echo "ok (keys): X keycode $code shows \"$want\""
  else
    fail "X keycode $code: the tester does not show \"$want\""
  fi
done
exit $((failures > 0))
