# shellcheck shell=bash disable=SC2034,SC2154
# Shared by the UI scripts that run the program under a private X server.
# Sourced; the caller sets $work (a scratch directory) first, and reads
# xvfb_pid and display that start_xvfb sets.

# Polls (every 20 ms, at most $1 seconds) until the command in $2... holds.
within() {
  local limit=$(($1 * 50))
  shift
  for ((i = 0; i < limit; ++i)); do
    "$@" && return 0
    sleep 0.02
  done
  return 1
}

# start_xvfb WIDTHxHEIGHT: a private Xvfb (24 bits deep, no TCP) that picks
# its own display number; sets xvfb_pid and display (":N"), its output goes to
# $work/xvfb.log. Returns 1 when no display came up within 10 seconds.
start_xvfb() {
  : >"$work/display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 "$1x24" 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  within 10 test -s "$work/display" || return 1
  display=:$(head -n1 "$work/display")
}
