#!/usr/bin/env bash
# The window under a private X server whose connection goes away in the
# middle of Program All (the server killed, or the window's client killed
# with xdotool): the trace must end on a complete sequence, 0xF4 and the mask
# restored, and the program must end with Qt's exit status 1.
#
#   display_loss_test.sh HARNESS WHOLE_RUN_TRACE
#
# Exit 77 (skipped) only when Xvfb is missing or cannot start.
set -u
harness=$1
whole=$2
[ -x "$harness" ] || { echo "FAIL: no program $harness"; exit 1; }
# within, start_xvfb
source "$(dirname "$0")/xserver.sh"
# Under AddressSanitizer (scripts/sanitize.sh --gui): the xcb platform's
# libxkbcommon-x11 hands strndup a counted atom name without a NUL after it,
# which strict_string_checks reads past. Every other check stays on.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill -KILL "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

display=
start_server() {
  if ! start_xvfb 1024x768; then
    echo "SKIP: Xvfb did not start"
    cat "$work/xvfb.log"
    exit 77
  fi
}

data_bytes() {
  local count
  count=$(grep -c '^out 60 ' "$work/trace" 2>/dev/null)
  echo "${count:-0}"
}
has_bytes() { [ "$(data_bytes)" -ge "$1" ]; }
ended() { ! kill -0 "$app_pid" 2>/dev/null; }

failures=0
fail() {
  echo "FAIL ($case_name): $*"
  echo "--- trace:"; cat "$work/trace"
  echo "--- stderr:"; cat "$work/err"
  failures=$((failures + 1))
}

# case: how the connection goes, and after how many data bytes of the run.
for case_name in server-1 server-3 server-5 windowkill-2; do
  how=${case_name%-*}
  after=${case_name#*-}
  if [ "$how" = windowkill ] && ! command -v xdotool >/dev/null; then
    echo "note: xdotool missing, $case_name not run"
    continue
  fi
  before=$failures
  start_server
  rm -f "$work/trace"
  env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=xcb "$harness" "$work/trace" \
    2>"$work/err" &
  app_pid=$!
  if ! within 20 has_bytes "$after"; then
    fail "the run did not reach data byte $after"
    kill -KILL "$app_pid" "$xvfb_pid" 2>/dev/null; wait 2>/dev/null; app_pid= xvfb_pid=
    continue
  fi
  if [ "$how" = server ]; then
    kill -KILL "$xvfb_pid"
  else
    DISPLAY="$display" xdotool search --name 'VEXTREL' windowkill 2>>"$work/err" \
      || kill -KILL "$xvfb_pid"
  fi
  if ! within 20 ended; then
    fail "the program did not end"
    kill -KILL "$app_pid" 2>/dev/null
  fi
  wait "$app_pid"
  status=$?
  app_pid=
  kill -KILL "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=

  [ "$status" -eq 1 ] || fail "exit status $status, not 1"
  lines=$(wc -l <"$work/trace")
  # Byte for byte the uninterrupted run, up to where it ended...
  head -n "$lines" "$whole" | cmp -s - "$work/trace" || fail "the trace is not the run's"
  # ...and that is the end of a sequence: F4, the mask read and put back
  # (only the waits between positions may follow).
  tail_lines=$(grep -v '^wait ' "$work/trace" | tail -n 3 | tr '\n' '|')
  [ "$tail_lines" = "out 60 F4|in 21 BA|out 21 B8|" ] || fail "ends on '$tail_lines'"
  [ "$(data_bytes)" -ge "$after" ] || fail "fewer bytes than seen before the loss"
  [ "$failures" -eq "$before" ] || continue
  echo "ok ($case_name): $(data_bytes) data bytes, $(grep -c '^out 60 F4' "$work/trace") sequences, exit $status"
done
exit $((failures > 0))
