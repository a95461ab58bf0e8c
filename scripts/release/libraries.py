#!/usr/bin/env python3
"""The libraries inside the Windows programs, from their imports and their
link maps.

    libraries.py [--build-dir DIR] EXE MAP [EXE MAP ...]

Prints, for each program, the DLLs it imports and the archives the linker
took code from. Fails when an archive is a library under the LGPL (such a
library may not be linked statically into a program shipped as ours), or
when a program imports a DLL that Windows does not provide (it would not
start: the release ships no DLL).
"""
import os
import re
import subprocess
import sys

OBJDUMP = os.environ.get("OBJDUMP", "x86_64-w64-mingw32-objdump")

# Archives of libraries under the LGPL, by name: what Debian's mingw-w64 and
# the usual ports would bring in.
LGPL_ARCHIVES = re.compile(
    r"^lib(gcrypt|gpg-error|iconv|intl|gnutls|nettle|hogweed|gmp|mpfr|mpc|idn2?|unistring|quadmath|tasn1|"
    r"ltdl|gsasl|ssh|glib-2\.0|gio-2\.0|gobject-2\.0|gmodule-2\.0|soup-.*|cairo|pango.*|gtk.*|gdk.*|"
    r"sndfile|mpg123|av(codec|format|util|filter|device)|sw(scale|resample)|postproc)\.a$")

# The DLLs every Windows 10 has, lower case.
SYSTEM_DLLS = {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "dwmapi.dll", "gdi32.dll",
    "gdiplus.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll",
    "rpcrt4.dll", "secur32.dll", "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "uxtheme.dll",
    "version.dll", "wininet.dll", "winmm.dll", "ws2_32.dll",
}


def imports(exe):
    """The DLL names in the program's import table, as written there."""
    out = subprocess.run([OBJDUMP, "-p", exe], check=True, capture_output=True, text=True).stdout
    return [m.group(1) for m in re.finditer(r"^\s*DLL Name: (\S+)", out, re.M)]


def linked_files(map_file, build_dir=None):
    """The archives and objects from outside the build that the linker took
    code from, by real path: the archive members of the map's first section,
    and the objects its memory map loads (the C runtime's start-up files)."""
    found = set()
    section = False
    with open(map_file, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("Archive member included"):
                section = True
                continue
            if section and re.match(r"^(Allocating common symbols|Discarded input sections|Memory Configuration)", line):
                section = False
            if section:
                m = re.match(r"^(\S[^(]*\.a)\(", line)
                if m:
                    found.add(m.group(1))
            m = re.match(r"^LOAD (\S+\.o)$", line.rstrip("\n"))
            if m:
                found.add(m.group(1))
    outside = set()
    for path in found:
        if not os.path.isabs(path):
            continue  # the build's own libraries, named relative to the build
        real = os.path.realpath(path)
        if build_dir and real.startswith(os.path.realpath(build_dir) + os.sep):
            continue
        outside.add(real)
    return sorted(outside)


def check(pairs, build_dir=None, out=sys.stdout):
    """Prints each program's imports and archives; the list of faults."""
    faults = []
    for exe, map_file in pairs:
        name = os.path.basename(exe)
        dlls = imports(exe)
        files = linked_files(map_file, build_dir)
        archives = sorted({os.path.basename(p) for p in files if p.endswith(".a")})
        print(f"{name} imports: {' '.join(dlls)}", file=out)
        print(f"{name} static: {' '.join(archives)}", file=out)
        for archive in archives:
            if LGPL_ARCHIVES.match(archive):
                faults.append(f"{name}: statically linked LGPL library: {archive}")
        for dll in dlls:
            if dll.lower() not in SYSTEM_DLLS and not dll.lower().startswith("api-ms-win-"):
                faults.append(f"{name}: imports {dll}, which Windows does not provide")
        if not archives:
            faults.append(f"{name}: the map {map_file} names no archive: not a link map of this program")
    return faults


def main(argv):
    build_dir = None
    if len(argv) > 1 and argv[0] == "--build-dir":
        build_dir, argv = argv[1], argv[2:]
    if not argv or len(argv) % 2:
        print(__doc__, file=sys.stderr)
        return 2
    faults = check(list(zip(argv[0::2], argv[1::2])), build_dir)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
