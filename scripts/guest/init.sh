#!/bin/sh
# /init of the test guest. Sets the machine up as a desktop would have it
# (group vextrel may hand the keyboard port over and use serio_raw nodes),
# then runs the scenarios of the suite named on the kernel command line
# (vx.suite=NAME) and powers off.
#
# Everything the host checks is printed on the serial console as lines
# starting with "@@VX ":
#   @@VX begin NAME          a scenario starts: QEMU's keyboard trace lines
#                            from here to "end NAME" belong to it
#   @@VX fact NAME KEY=VALUE what the guest found (exit codes, drivers, times)
#   @@VX out NAME WHAT LINE  a line of a program's output or trace file
#   @@VX dmesg NAME LINE     the kernel's log during the scenario
#   @@VX sendkey NAME KEY    the host is to type KEY now (QEMU monitor)
#   @@VX end NAME
#   @@VX suite-done

export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
exec </dev/console >/dev/console 2>&1

VX=/opt/vextrel/bin/vextrel
DATA=/opt/vextrel/bin
HELPER=/opt/vextrel/guesthelper
ALICE="1000 1000,1100" # in group vextrel
BOB="1001 1001"        # not in it
export QT_QPA_PLATFORM=offscreen HOME=/tmp

suite=$(sed -n 's/.*vx\.suite=\([a-z0-9_]*\).*/\1/p' /proc/cmdline)

ms() { awk '{ printf "%d", $1 * 1000 }' /proc/uptime; }

load() {
  while read -r m; do
    insmod "$m" || echo "@@VX fact boot insmod-failed=$m"
  done <"/etc/modules/$1"
}

kbd_port() {
  for d in /sys/bus/serio/devices/*; do
    if [ "$(cat "$d/description" 2>/dev/null)" = "i8042 KBD port" ]; then
      echo "$d"
      return
    fi
  done
}

driver() {
  if [ -e "$KBD/driver" ]; then basename "$(readlink "$KBD/driver")"; else echo none; fi
}

# wait_driver NAME MS: waits up to MS milliseconds for the port's driver to
# be NAME; prints how long it took, or "timeout".
wait_driver() {
  t0=$(ms)
  while [ "$(driver)" != "$1" ]; do
    if [ $(($(ms) - t0)) -ge "$2" ]; then
      echo timeout
      return 1
    fi
    usleep 20000
  done
  echo $(($(ms) - t0))
}

# The program as either user. Not shell functions: started with "&", a
# function runs in a subshell and $! would be that shell's pid, not the
# program's (runas execs it, keeping its own pid).
as_alice="$HELPER runas $ALICE $VX"
as_bob="$HELPER runas $BOB $VX"

begin() {
  SC=$1
  dmesg -c >/dev/null
  echo "@@VX begin $SC"
  # The console drains before the first byte goes to the keyboard.
  usleep 300000
}
fact() { echo "@@VX fact $SC $*"; }
show() { [ -f "$2" ] && sed "s/^/@@VX out $SC $1 /" "$2"; }
end() {
  # The keyboard driver sets the LEDs from a work queue after it binds.
  sleep 1
  fact driver-at-end="$(driver)" processes-left="$(pidof vextrel | wc -w)"
  dmesg -c | sed "s/^/@@VX dmesg $SC /"
  echo "@@VX end $SC"
}

# The keyboard's input device (re-created at every bind of atkbd): its evdev
# node, and a key typed by the host through the QEMU monitor read from it.
key_check() {
  ev=$(ls -d "$KBD"/input/input*/event* 2>/dev/null | head -n1)
  fact event="${ev##*/}"
  if [ -n "$ev" ]; then
    $HELPER keywait "/dev/input/${ev##*/}" 15 >/tmp/keywait.out 2>&1 &
    kw=$!
    usleep 500000
    echo "@@VX sendkey $SC a"
    wait $kw
    fact keywait-rc=$?
    show keywait /tmp/keywait.out
  fi
}

# --- set-up a desktop would have --------------------------------------------

t_boot=$(ms)
echo "@@VX boot suite=$suite kernel=$(uname -r) uptime-ms=$t_boot"
# What the package's udev rule does for serio_raw nodes (made root 0600 by
# devtmpfs, with a new number at every bind); the kernel has no hotplug
# helper hook, so a listener on its uevents does it.
$HELPER nodes serio_raw 1100 660
load evdev
KBD=$(kbd_port)
if [ -n "$KBD" ]; then
  # What the package's udev rule does for the KBD port's drvctl.
  chgrp vextrel "$KBD/drvctl"
  chmod g+w "$KBD/drvctl"
fi
echo "@@VX fact boot port=${KBD##*/} driver=$(driver)"

# --- suites -------------------------------------------------------------------

suite_ps2() {
  begin no_serio_raw
  $as_alice delay 90 --port hw >/tmp/out 2>&1
  fact rc=$?
  show stdout /tmp/out
  end

  load serio_raw

  begin no_permission
  $as_bob delay 90 --port hw >/tmp/out 2>&1
  fact rc=$?
  show stdout /tmp/out
  end

  # Set-user-ID root: the kernel marks it secure-mode (AT_SECURE).
  begin setid_refused
  cp "$VX" "$DATA/vextrel-setid"
  chmod 4755 "$DATA/vextrel-setid"
  $HELPER runas $ALICE "$DATA/vextrel-setid" delay 90 --port hw >/tmp/out 2>&1
  fact rc=$?
  rm -f "$DATA/vextrel-setid"
  show stdout /tmp/out
  end

  # No driver on the port, as when no keyboard answered at boot.
  begin unbound
  echo -n none >"$KBD/drvctl"
  fact before="$(driver)"
  $as_alice delay 90 --port hw >/tmp/out 2>&1
  fact rc=$? after="$(driver)"
  show stdout /tmp/out
  echo -n atkbd >"$KBD/drvctl"
  end

  begin program_all
  t0=$(ms)
  $as_alice program "$DATA/default.txt" --port hw --trace /tmp/trace >/tmp/out 2>&1
  fact rc=$? ms=$(($(ms) - t0)) driver="$(driver)"
  show stdout /tmp/out
  show trace /tmp/trace
  key_check
  end

  begin two_runs_and_sigint
  rm -f /tmp/trace
  $as_alice program "$DATA/default.txt" --port hw --trace /tmp/trace >/tmp/out 2>&1 &
  first=$!
  fact first-pid=$first bound-ms="$(wait_driver serio_raw 5000)"
  usleep 500000
  t0=$(ms)
  $as_alice delay 50 --port hw >/tmp/out2 2>&1
  fact second-rc=$? second-ms=$(($(ms) - t0))
  show second /tmp/out2
  sleep 2
  kill -INT $first
  t0=$(ms)
  wait $first
  fact first-rc=$? stop-ms=$(($(ms) - t0)) driver="$(driver)"
  show stdout /tmp/out
  show trace /tmp/trace
  end

  begin sigkill
  $as_alice program "$DATA/default.txt" --port hw >/tmp/out 2>&1 &
  pid=$!
  fact bound-ms="$(wait_driver serio_raw 5000)"
  sleep 2
  kill -KILL $pid
  fact back-ms="$(wait_driver atkbd 10000)"
  wait $pid
  fact rc=$?
  show stdout /tmp/out
  end

  begin leftover_release
  echo -n serio_raw >"$KBD/drvctl"
  fact before="$(driver)"
  $as_alice release >/tmp/out 2>&1
  fact rc=$? after="$(driver)"
  show stdout /tmp/out
  end

  begin leftover_adopt
  echo -n serio_raw >"$KBD/drvctl"
  fact before="$(driver)"
  rm -f /tmp/trace
  $as_alice delay 90 --port hw --trace /tmp/trace --show >/tmp/out 2>&1
  fact rc=$? after="$(driver)"
  show stdout /tmp/out
  show trace /tmp/trace
  end
}

suite_noi8042() {
  load usbkbd
  # The USB keyboard shows up as an input device within a second or two.
  i=0
  while ! grep -qi keyboard /sys/class/input/input*/name 2>/dev/null && [ $i -lt 50 ]; do
    usleep 100000
    i=$((i + 1))
  done
  begin no_i8042
  fact serio-ports=$(ls /sys/bus/serio/devices | wc -l)
  fact usb-keyboard="$(cat /sys/class/input/input*/name 2>/dev/null | grep -i keyboard | head -n1 | tr ' ' _)"
  $as_alice delay 90 --port hw >/tmp/out 2>&1
  fact delay-rc=$?
  show delay /tmp/out
  $as_alice program "$DATA/default.txt" --port hw >/tmp/out 2>&1
  fact program-rc=$?
  show program /tmp/out
  end
}

# The harness itself, with the port handed over by hand as user alice
# (through the permissions set up above): what the kernel path does, in
# shell.
suite_standin() {
  load serio_raw
  cat >/tmp/standin.sh <<'EOS'
KBD=$1
echo -n serio_raw >"$KBD/drvctl" || exit
node=$(sed -n 's/^DEVNAME=//p' "$KBD"/misc/serio_raw*/uevent)
usleep 300000
for b in '\352' '\201' '\364'; do
  printf "$b" >"/dev/$node" || exit
  usleep 100000
done
echo -n atkbd >"$KBD/drvctl"
EOS
  begin standin
  $HELPER runas $ALICE /bin/sh /tmp/standin.sh "$KBD" >/tmp/out 2>&1
  fact rc=$? driver-after="$(driver)"
  show stdout /tmp/out
  key_check
  end
}

"suite_$suite"
echo "@@VX suite-done ms=$(($(ms) - t_boot))"
poweroff -f
