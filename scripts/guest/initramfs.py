"""Builds the test guest's initramfs: busybox, the vextrel program with the
libraries it loads and its table files, the guest helper, the kernel modules
the scenarios load, and the guest's /init. Written as a newc cpio archive by
this script itself, so every file is owned by root and /dev/console exists
without root rights on the host."""

import gzip
import lzma
import os
import re
import shutil
import stat
import subprocess
from pathlib import Path

# The program's table files; they sit beside the program in the build tree.
DATA_FILES = ["attr.txt", "attrkey.txt", "matrix.txt", "makecode.txt",
              "makecodekey.txt", "default.txt"]

# Module sets the guest's /init loads by name, each in dependency order.
MODULE_SETS = {
    "evdev": ["evdev"],
    "serio_raw": ["serio_raw"],
    # The USB keyboard of the machine without an i8042 controller.
    "usbkbd": ["xhci-pci", "usbhid", "hid-generic"],
}

HERE = Path(__file__).resolve().parent


# --- cpio (newc) --------------------------------------------------------------

class Cpio:
    def __init__(self):
        self.parts = []
        self.ino = 1

    def _entry(self, name, mode, data=b"", rdev=(0, 0)):
        name_bytes = name.encode() + b"\0"
        header = "070701" + "".join("%08X" % v for v in [
            self.ino, mode, 0, 0, 1, 0, len(data), 0, 0, rdev[0], rdev[1],
            len(name_bytes), 0])
        self.ino += 1
        out = header.encode() + name_bytes
        out += b"\0" * (-len(out) % 4)
        out += data
        out += b"\0" * (-len(out) % 4)
        self.parts.append(out)

    def directory(self, name, mode=0o755):
        self._entry(name, stat.S_IFDIR | mode)

    def file(self, name, data, mode):
        self._entry(name, stat.S_IFREG | mode, data)

    def symlink(self, name, target):
        self._entry(name, stat.S_IFLNK | 0o777, target.encode())

    def chardev(self, name, major, minor, mode=0o600):
        self._entry(name, stat.S_IFCHR | mode, rdev=(major, minor))

    def tree(self, root):
        """Adds everything under the folder root, as files of root (uid 0)."""
        root = Path(root)
        for dirpath, dirnames, filenames in os.walk(root):
            dirnames.sort()
            rel = Path(dirpath).relative_to(root)
            if str(rel) != ".":
                self.directory(str(rel), stat.S_IMODE(os.lstat(dirpath).st_mode))
            for f in sorted(filenames) + [d for d in dirnames
                                          if os.path.islink(os.path.join(dirpath, d))]:
                p = Path(dirpath) / f
                name = str(rel / f) if str(rel) != "." else f
                st = os.lstat(p)
                if stat.S_ISLNK(st.st_mode):
                    self.symlink(name, os.readlink(p))
                else:
                    self.file(name, p.read_bytes(), stat.S_IMODE(st.st_mode))

    def bytes(self):
        self._entry("TRAILER!!!", 0)
        return b"".join(self.parts)


# --- pieces of the image ------------------------------------------------------

def copy_libraries(program, stage):
    """Copies each library ldd names for program to the same path in stage."""
    out = subprocess.run(["ldd", str(program)], check=True, capture_output=True,
                         text=True).stdout
    count = 0
    for line in out.splitlines():
        m = re.search(r"(?:=>\s*)?(/\S+)\s+\(0x", line)
        if not m:
            if "not found" in line:
                raise SystemExit(f"initramfs: {program}: {line.strip()}")
            continue
        path = m.group(1)
        dest = stage / path.lstrip("/")
        dest.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(os.path.realpath(path), dest)
        dest.chmod(0o755)
        count += 1
    return count


def module_info(path):
    """The (name, depends) a kernel module's .modinfo section declares."""
    data = path.read_bytes()
    if path.suffix == ".xz":
        data = lzma.decompress(data)
    fields = {}
    for m in re.finditer(rb"(?:^|\0)(name|depends)=([^\0]*)", data):
        fields.setdefault(m.group(1).decode(), m.group(2).decode())
    return data, fields.get("depends", "")


def add_modules(kernel, stage):
    """Copies the module sets and their dependencies, decompressed, into
    /lib/modules and writes /etc/modules/SET: the files to insmod, in order."""
    index = {}
    for p in (kernel / "modules" / "kernel").rglob("*.ko*"):
        base = p.name.split(".ko")[0]
        index[base.replace("-", "_")] = p
    loaded_order = {}

    def resolve(name, order, seen):
        key = name.replace("-", "_")
        if key in seen:
            return
        seen.add(key)
        path = index.get(key)
        if path is None:
            raise SystemExit(f"initramfs: no module {name} in {kernel}")
        data, depends = module_info(path)
        for dep in filter(None, depends.split(",")):
            resolve(dep, order, seen)
        order.append(key)
        loaded_order[key] = data

    (stage / "lib/modules").mkdir(parents=True, exist_ok=True)
    (stage / "etc/modules").mkdir(parents=True, exist_ok=True)
    for set_name, wanted in MODULE_SETS.items():
        order = []
        seen = set()
        for w in wanted:
            resolve(w, order, seen)
        (stage / "etc/modules" / set_name).write_text(
            "".join(f"/lib/modules/{k}.ko\n" for k in order))
    for key, data in loaded_order.items():
        (stage / "lib/modules" / f"{key}.ko").write_bytes(data)


def build(build_dir, program, out):
    build_dir = Path(build_dir)
    program = Path(program)
    guest = build_dir / "guest"
    kernel = guest / "kernel"
    if not (kernel / "version").is_file():
        raise SystemExit(f"initramfs: no guest kernel in {kernel}: run scripts/guest/setup.sh")
    stage = guest / "stage"
    shutil.rmtree(stage, ignore_errors=True)
    for d in ["bin", "proc", "sys", "dev", "tmp", "etc", "root", "home/alice",
              "home/bob", "opt/vextrel/bin"]:
        (stage / d).mkdir(parents=True, exist_ok=True)
    (stage / "tmp").chmod(0o1777)

    busybox = shutil.which("busybox", path="/bin:/usr/bin")
    if busybox is None:
        raise SystemExit("initramfs: busybox not found (package busybox-static)")
    shutil.copyfile(busybox, stage / "bin/busybox")
    (stage / "bin/busybox").chmod(0o755)
    applets = subprocess.run([busybox, "--list"], check=True, capture_output=True,
                             text=True).stdout.split()
    for a in applets:
        if a != "busybox":
            (stage / "bin" / a).symlink_to("busybox")

    # Without its debug information: the guest unpacks every byte into RAM.
    subprocess.run(["strip", "--strip-debug", "-o", str(stage / "opt/vextrel/bin/vextrel"),
                    str(program)], check=True)
    (stage / "opt/vextrel/bin/vextrel").chmod(0o755)
    data_dir = Path(os.environ.get("VEXTREL_DATA_DIR") or program.parent)
    for f in DATA_FILES:
        shutil.copyfile(data_dir / f, stage / "opt/vextrel/bin" / f)
    libs = copy_libraries(program, stage)

    helper = stage / "opt/vextrel/guesthelper"
    subprocess.run(["cc", "-static", "-O2", "-Wall", "-Wextra", "-Werror", "-o",
                    str(helper), str(HERE / "guesthelper.c")], check=True)

    add_modules(kernel, stage)

    shutil.copyfile(HERE / "init.sh", stage / "init")
    (stage / "init").chmod(0o755)
    (stage / "etc/passwd").write_text(
        "root:x:0:0:root:/root:/bin/sh\n"
        "alice:x:1000:1000:in group vextrel:/home/alice:/bin/sh\n"
        "bob:x:1001:1001:not in group vextrel:/home/bob:/bin/sh\n")
    (stage / "etc/group").write_text(
        "root:x:0:\nalice:x:1000:\nbob:x:1001:\nvextrel:x:1100:alice\n")

    archive = Cpio()
    archive.tree(stage)
    archive.chardev("dev/console", 5, 1)
    archive.chardev("dev/null", 1, 3, 0o666)
    data = archive.bytes()
    tmp = Path(str(out) + ".part")
    with gzip.open(tmp, "wb", compresslevel=1) as f:
        f.write(data)
    tmp.rename(out)
    print(f"initramfs: {out}: {len(data) >> 20} MiB unpacked, {libs} libraries, "
          f"kernel {(kernel / 'version').read_text().strip()}")
