#!/usr/bin/python3
"""The QEMU guest tests of the kernel keyboard port (`--port hw`).

    guest.py initramfs --build BUILD_DIR --program PATH
        builds BUILD_DIR/guest/initramfs.cpio.gz
    guest.py run SUITE --build BUILD_DIR --program PATH
        boots the guest with that suite and checks what it did

A suite is one boot of a Debian kernel in QEMU (software emulation) whose
/init (init.sh) runs scenarios and prints what it found on the serial
console. QEMU traces every byte the guest writes to its PS/2 keyboard
(trace event ps2_write_keyboard); the trace goes to QEMU's standard error
and the serial console to its standard output, both into one pipe, so the
keyboard bytes come in order between the guest's scenario markers. The
bytes are checked against the emulated keyboard's run of the same command
on the host (`--port sim --fast --trace -`).

Exit status: 0 all scenarios passed, 1 a scenario failed, 77 skipped (QEMU
or the guest kernel missing, outside CI).
"""

import argparse
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import initramfs  # noqa: E402

QEMU = "qemu-system-x86_64"
SKIP = 77

# What atkbd sends when it binds the port again: the ID, disable scanning,
# LEDs off, typematic rate, enable scanning (ED 00 again from the LED work
# that follows the new input device).
REPROBE = [0xF2, 0xF5, 0xED, 0x00, 0xF3, 0x00, 0xF4]

MACHINES = {
    "ps2": ["-machine", "pc"],
    "standin": ["-machine", "pc"],
    # No i8042 controller at all: the keyboard is a USB one.
    "noi8042": ["-machine", "pc,i8042=off", "-device", "qemu-xhci", "-device", "usb-kbd"],
}
# Hard limits for a boot, in seconds (TCG on a shared core; Program All
# alone is about 80 s of real pacing).
TIMEOUTS = {"ps2": 420, "standin": 120, "noi8042": 120}


def hexes(values):
    return " ".join("%02X" % v for v in values)


# --- what the emulated keyboard sends -----------------------------------------

def emulated_frames(program, args):
    """The frames (lists of port-60 bytes) of a command run against the
    emulated keyboard on the host."""
    env = dict(os.environ)
    env.pop("VEXTREL_PORT", None)
    out = subprocess.run([str(program)] + args + ["--port", "sim", "--fast", "--trace", "-"],
                         check=True, capture_output=True, text=True, env=env).stdout
    frames, current = [], []
    for line in out.splitlines():
        parts = line.split()
        if parts[:2] == ["out", "60"]:
            current.append(int(parts[2], 16))
        elif parts and parts[0] in ("in", "out") and current:
            frames.append(current)
            current = []
    if current:
        frames.append(current)
    return frames


# --- one boot -------------------------------------------------------------------

class Scenario:
    def __init__(self, name):
        self.name = name
        self.bytes = []
        self.facts = {}
        self.out = {}
        self.dmesg = []
        self.ended = False
        self.start = time.monotonic()
        self.seconds = None


class Boot:
    """Runs QEMU with one suite; collects scenarios as the console shows them."""

    def __init__(self, suite, build_dir, log_path):
        self.suite = suite
        self.build_dir = Path(build_dir)
        self.log_path = log_path
        self.scenarios = {}
        self.order = []
        self.outside = []  # keyboard bytes outside any scenario
        self.boot_facts = {}
        self.done = False
        self.timed_out = False
        self.boot_seconds = None

    def run(self):
        guest = self.build_dir / "guest"
        # A socket's path has at most 107 bytes: not inside a deep build tree.
        sockets = tempfile.TemporaryDirectory(prefix="vextrel-guest-")
        monitor = Path(sockets.name) / "monitor"
        cmd = [QEMU] + MACHINES[self.suite] + [
            "-m", "512", "-smp", "1", "-nographic", "-no-reboot", "-nic", "none",
            "-kernel", str(guest / "kernel/vmlinuz"),
            "-initrd", str(guest / "initramfs.cpio.gz"),
            "-append", f"console=ttyS0 panic=-1 loglevel=3 vx.suite={self.suite}",
            "-monitor", f"unix:{monitor},server=on,wait=off",
            "-trace", "ps2_write_keyboard",
        ]
        print("guest:", " ".join(cmd), flush=True)
        started = time.monotonic()
        proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
        killer = threading.Timer(TIMEOUTS[self.suite], self._timeout, [proc])
        killer.start()
        current = None
        try:
            with open(self.log_path, "w", errors="replace") as log:
                for raw in proc.stdout:
                    line = raw.decode(errors="replace").rstrip("\r\n")
                    log.write(line + "\n")
                    log.flush()
                    current = self._line(line, current, monitor, started)
        finally:
            killer.cancel()
            proc.kill()
            proc.wait()
            sockets.cleanup()
        return proc.returncode

    def _timeout(self, proc):
        self.timed_out = True
        proc.kill()

    def _line(self, line, current, monitor, started):
        # The "log" trace backend of Debian's QEMU writes
        # "ps2_write_keyboard 0x55d0c1a2b1d0 val 244" (others: "val=0xf4").
        m = re.search(r"ps2_write_keyboard\b.*\bval[= ](0x[0-9a-fA-F]+|\d+)", line)
        if m:
            (current.bytes if current else self.outside).append(int(m.group(1), 0))
            return current
        i = line.find("@@VX ")
        if i < 0:
            return current
        words = line[i + 5:].split(" ")
        kind = words[0]
        if kind == "boot":
            self.boot_seconds = time.monotonic() - started
            print("guest:", line[i:], f"(host: {self.boot_seconds:.1f} s after start)", flush=True)
        elif kind == "begin":
            current = Scenario(words[1])
            self.scenarios[current.name] = current
            self.order.append(current.name)
        elif kind == "end" and current:
            current.ended = True
            current.seconds = time.monotonic() - current.start
            current = None
        elif kind == "fact":
            target = self.scenarios[words[1]].facts if words[1] in self.scenarios \
                else self.boot_facts
            for kv in words[2:]:
                key, _, value = kv.partition("=")
                target[key] = value
        elif kind == "out" and words[1] in self.scenarios:
            self.scenarios[words[1]].out.setdefault(words[2], []).append(" ".join(words[3:]))
        elif kind == "dmesg" and words[1] in self.scenarios:
            self.scenarios[words[1]].dmesg.append(" ".join(words[2:]))
        elif kind == "sendkey":
            self._sendkey(monitor, words[2])
        elif kind == "suite-done":
            self.done = True
            print("guest:", line[i:], flush=True)
        return current

    @staticmethod
    def _sendkey(monitor, key):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.connect(str(monitor))
            s.settimeout(5)
            s.sendall(f"sendkey {key}\n".encode())
            time.sleep(0.2)


# --- checks ---------------------------------------------------------------------

class Checker:
    def __init__(self, boot):
        self.boot = boot
        self.failures = []
        self.current = None

    def scenario(self, name):
        self.current = name
        sc = self.boot.scenarios.get(name)
        if sc is None:
            self.fail("the guest never started this scenario")
            return None
        if not sc.ended:
            self.fail("the guest never finished this scenario")
        return sc

    def fail(self, message):
        self.failures.append((self.current, message))
        print(f"FAIL {self.current}: {message}", flush=True)

    def expect(self, condition, message):
        if not condition:
            self.fail(message)
        return condition

    def fact(self, sc, key, expected):
        got = sc.facts.get(key)
        return self.expect(got == str(expected), f"{key}: expected {expected}, got {got}")

    def output_has(self, sc, what, text):
        lines = sc.out.get(what, [])
        return self.expect(any(text.lower() in l.lower() for l in lines),
                           f"the {what} output does not mention '{text}':\n    "
                           + "\n    ".join(lines or ["(empty)"]))

    def names_group(self, sc, what, group):
        """The message names the group, not only as the program's own name
        ("vextrel: ...") or in its path."""
        lines = sc.out.get(what, [])
        text = " ".join(re.sub(r"^vextrel:|/\S*", " ", l) for l in lines)
        return self.expect(re.search(rf"\b{group}\b", text),
                           f"the {what} output does not name the group {group}:\n    "
                           + "\n    ".join(lines or ["(empty)"]))

    def ms_at_most(self, sc, key, limit, what):
        value = sc.facts.get(key)
        ok = value is not None and value.isdigit() and int(value) <= limit
        return self.expect(ok, f"{what}: {value} ms (at most {limit} expected)")

    def no_spurious(self, sc):
        bad = [l for l in sc.dmesg if "Spurious" in l or "atkbd" in l and "warn" in l.lower()]
        self.expect(not bad, "the guest's kernel log has atkbd warnings:\n    "
                    + "\n    ".join(bad))

    def bytes_equal(self, sc, expected, what):
        got = sc.bytes
        if got == expected:
            return True
        n = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b),
                 min(len(got), len(expected)))
        self.fail(f"{what}: the keyboard got {len(got)} bytes, expected {len(expected)}; "
                  f"first difference at byte {n}:\n"
                  f"    expected ...{hexes(expected[max(0, n - 8):n + 12])}\n"
                  f"    got      ...{hexes(got[max(0, n - 8):n + 12])}")
        return False

    def trace_replies(self, sc, frames):
        """The program's own trace: the same port-60 bytes as the emulated
        run, each keyboard reply on a `reply XX` line after its byte, and FA
        after every closing F4."""
        lines = sc.out.get("trace", [])
        sent = []
        replies = {}
        for line in lines:
            p = line.split()
            if p[:2] == ["out", "60"]:
                sent.append(int(p[2], 16))
            elif p and p[0] == "reply":
                replies.setdefault(len(sent) - 1, []).append(int(p[1], 16))
        flat = [b for f in frames for b in f]
        self.expect(sent == flat, f"the program's trace has {len(sent)} port-60 bytes, "
                    f"not the {len(flat)} of the emulated run")
        self.expect(replies, "the program's trace has no 'reply' line")
        end = 0
        for i, frame in enumerate(frames):
            end += len(frame)
            if 0xFA not in replies.get(end - 1, []):
                self.fail(f"frame {i}: no 'reply FA' after its closing F4 in the trace "
                          f"(replies: {hexes(replies.get(end - 1, []))})")
                break


def frame_prefix(got, frames):
    """How many whole frames got starts with, or None when got is not whole
    frames followed by nothing but other bytes."""
    pos = 0
    for count, frame in enumerate(frames):
        if got[pos:pos + len(frame)] != frame:
            return count, pos
        pos += len(frame)
    return len(frames), pos


def check_ps2(boot, program):
    c = Checker(boot)
    pa = emulated_frames(program, ["program", str(Path(program).parent / "default.txt")])
    delay90 = emulated_frames(program, ["delay", "90"])
    pa_bytes = [b for f in pa for b in f]

    for name in ["no_serio_raw", "no_permission"]:
        sc = c.scenario(name)
        if not sc:
            continue
        c.fact(sc, "rc", 1)
        if name == "no_serio_raw":
            c.output_has(sc, "stdout", "modprobe serio_raw")
        else:
            c.names_group(sc, "stdout", "vextrel")
        c.expect(not sc.bytes, f"the keyboard got bytes: {hexes(sc.bytes)}")
        c.fact(sc, "driver-at-end", "atkbd")

    sc = c.scenario("setid_refused")
    if sc:
        c.fact(sc, "rc", 1)
        c.expect(not sc.bytes, f"the keyboard got bytes: {hexes(sc.bytes)}")
        c.fact(sc, "driver-at-end", "atkbd")

    sc = c.scenario("unbound")
    if sc:
        c.fact(sc, "before", "none")
        c.fact(sc, "rc", 1)
        c.fact(sc, "after", "none")
        # Only the probe of atkbd bound again by the guest afterwards.
        c.bytes_equal(sc, REPROBE, "a refused run on an unbound port")

    sc = c.scenario("program_all")
    if sc:
        c.fact(sc, "rc", 0)
        c.fact(sc, "driver", "atkbd")
        c.bytes_equal(sc, pa_bytes + REPROBE, "Program All then the driver's re-probe")
        c.trace_replies(sc, pa)
        c.expect(sc.facts.get("event"), "no evdev node for the keyboard after the run")
        c.fact(sc, "keywait-rc", 0)
        c.expect("key 30 1" in sc.out.get("keywait", []),
                 f"the typed 'a' (key 30) did not arrive: {sc.out.get('keywait')}")
        print(f"program_all: {sc.facts.get('ms')} ms in the guest", flush=True)

    sc = c.scenario("two_runs_and_sigint")
    if sc:
        first = sc.facts.get("first-pid", "?")
        c.ms_at_most(sc, "bound-ms", 5000, "the first run took the port")
        c.fact(sc, "second-rc", 1)
        c.output_has(sc, "second", "in use")
        c.expect(re.search(rf"\b{first}\b", " ".join(sc.out.get("second", []))),
                 f"the second run's message does not name the first's pid {first}")
        c.ms_at_most(sc, "second-ms", 3000, "the second run was refused after")
        whole, pos = frame_prefix(sc.bytes, pa)
        c.expect(1 <= whole < len(pa), f"{whole} whole frames of Program All before the stop")
        c.expect(sc.bytes[pos:] == REPROBE,
                 f"after {whole} whole frames the keyboard got {hexes(sc.bytes[pos:])}, "
                 f"expected only the re-probe {hexes(REPROBE)} (a frame cut short or a "
                 f"byte of the second run)")
        c.fact(sc, "first-rc", 1)
        c.output_has(sc, "stdout", "interrupted")
        # At most the frame under way (a few hundred ms) plus the hand-back.
        c.ms_at_most(sc, "stop-ms", 3000, "the stopped run ended after")
        c.fact(sc, "driver", "atkbd")

    sc = c.scenario("sigkill")
    if sc:
        c.ms_at_most(sc, "bound-ms", 5000, "the run took the port")
        c.ms_at_most(sc, "back-ms", 2500, "atkbd bound again after SIGKILL")
        c.fact(sc, "rc", 137)
        n = len(sc.bytes) - len(REPROBE)
        c.expect(n > 0 and sc.bytes[:n] == pa_bytes[:n] and sc.bytes[n:] == REPROBE,
                 f"the keyboard got {hexes(sc.bytes)}: expected the start of Program All "
                 f"then {hexes(REPROBE)}")
        c.fact(sc, "driver-at-end", "atkbd")

    sc = c.scenario("leftover_release")
    if sc:
        c.fact(sc, "before", "serio_raw")
        c.fact(sc, "rc", 0)
        c.fact(sc, "after", "atkbd")
        c.bytes_equal(sc, REPROBE, "vextrel release")

    sc = c.scenario("leftover_adopt")
    if sc:
        c.fact(sc, "before", "serio_raw")
        c.fact(sc, "rc", 0)
        c.fact(sc, "after", "atkbd")
        d = [b for f in delay90 for b in f]
        got = sc.bytes
        # The leftover may be handed back before the run binds it again.
        if got[:len(REPROBE)] == REPROBE and got[len(REPROBE):] == d + REPROBE:
            got = got[len(REPROBE):]
        sc.bytes = got
        c.bytes_equal(sc, d + REPROBE, "key delay 90 on an adopted port")
        c.trace_replies(sc, delay90)
        # --show sums the replies up; QEMU acknowledges 00 and F4 and asks
        # for every other byte of these frames again.
        text = " ".join(sc.out.get("stdout", []))
        for reply, count in [("FA", sum(b in (0x00, 0xF4) for b in d)),
                             ("FE", sum(b not in (0x00, 0xF4) for b in d))]:
            m = re.search(rf"(\d+)[^,;]*\({reply}\)", text)
            c.expect(m and int(m.group(1)) == count,
                     f"--show: expected {count} replies {reply} in the summary, got "
                     f"{m.group(1) if m else 'none'}:\n    {text}")

    for name in boot.order:
        c.current = name
        sc = boot.scenarios[name]
        # atkbd saw none of the replies meant for the program.
        c.no_spurious(sc)
        # Nothing of a run (a guardian, a killed run's child) outlives it.
        c.fact(sc, "processes-left", 0)
    return c


def check_noi8042(boot, program):
    c = Checker(boot)
    sc = c.scenario("no_i8042")
    if sc:
        c.fact(sc, "serio-ports", 0)
        c.expect(sc.facts.get("usb-keyboard"), "the guest has no USB keyboard")
        for what in ["delay", "program"]:
            c.fact(sc, f"{what}-rc", 1)
            c.output_has(sc, what, "no PS/2 keyboard port")
    c.current = "no_i8042"
    c.expect(not boot.outside and not (sc and sc.bytes), "bytes written to a PS/2 keyboard")
    return c


def check_standin(boot, program):
    c = Checker(boot)
    sc = c.scenario("standin")
    if sc:
        c.fact(sc, "rc", 0)
        c.fact(sc, "driver-after", "atkbd")
        c.bytes_equal(sc, [0xEA, 0x81, 0xF4] + REPROBE, "stand-in bytes then the re-probe")
        c.fact(sc, "keywait-rc", 0)
    return c


CHECKS = {"ps2": check_ps2, "noi8042": check_noi8042, "standin": check_standin}


def have_guest(build_dir):
    missing = []
    if shutil.which(QEMU) is None:
        missing.append(QEMU + " (package qemu-system-x86)")
    if not (Path(build_dir) / "guest/kernel/version").is_file():
        missing.append("the guest kernel")
    if not missing:
        return True
    message = "guest: missing " + ", ".join(missing) + ": run scripts/guest/setup.sh"
    if os.environ.get("CI"):
        raise SystemExit(message)
    print(message + "; skipped")
    return False


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("action", choices=["initramfs", "run"])
    ap.add_argument("suite", nargs="?", choices=sorted(CHECKS))
    ap.add_argument("--build", required=True)
    ap.add_argument("--program", required=True)
    a = ap.parse_args()
    if not have_guest(a.build):
        return SKIP
    if a.action == "initramfs":
        initramfs.build(a.build, a.program, Path(a.build) / "guest/initramfs.cpio.gz")
        return 0
    if not a.suite:
        ap.error("run needs a suite")
    if not (Path(a.build) / "guest/initramfs.cpio.gz").is_file():
        raise SystemExit("guest: no initramfs: run guest.py initramfs first")
    log = Path(a.build) / "guest" / f"{a.suite}.log"
    boot = Boot(a.suite, a.build, log)
    started = time.monotonic()
    rc = boot.run()
    total = time.monotonic() - started
    c = CHECKS[a.suite](boot, a.program)
    c.current = "boot"
    c.expect(not boot.timed_out, f"QEMU killed after {TIMEOUTS[a.suite]} s")
    c.expect(boot.done, f"the guest did not finish its suite (QEMU exit {rc})")
    bad_insmod = [k for k in boot.boot_facts if k.startswith("insmod-failed")]
    c.expect(not bad_insmod, f"modules failed to load: {bad_insmod}")
    for name in boot.order:
        sc = boot.scenarios[name]
        secs = f"{sc.seconds:.1f} s" if sc.seconds is not None else "unfinished"
        failed = [m for s, m in c.failures if s == name]
        print(f"{'FAIL' if failed else 'ok  '} {name} ({secs}, {len(sc.bytes)} keyboard bytes)")
    print(f"guest {a.suite}: {total:.1f} s in all, guest up after "
          f"{boot.boot_seconds or 0:.1f} s; console and trace in {log}")
    failed = {s for s, _ in c.failures if s in boot.scenarios}
    print(f"guest {a.suite}: {len(boot.order) - len(failed)} of {len(boot.order)} scenarios "
          f"passed" + ("; the boot itself failed" if c.failures and not failed else ""))
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
