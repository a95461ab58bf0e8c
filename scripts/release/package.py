#!/usr/bin/env python3
"""Makes the release zip from a Windows build.

    package.py --build-dir DIR --source-dir DIR --out DIR --version V --epoch SECONDS

The zip holds the two programs (stripped), the sample x.ini, the short guide
and the licence texts of every library inside the programs, found from the
link maps. Two runs over the same build give the same bytes: every entry has
the time of SOURCE_DATE_EPOCH, fixed attributes and no extra fields, in a
fixed order, and nothing else of the machine or the run goes in.
"""
import argparse
import hashlib
import os
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import libraries  # noqa: E402

STRIP = os.environ.get("STRIP", "x86_64-w64-mingw32-strip")
PROGRAMS = ["skinhelper.exe", "skinhelper-cli.exe"]
# Compiled in from headers only, so no link map shows them: (program, Debian package).
HEADER_ONLY = [("skinhelper-cli.exe", "nlohmann-json3-dev")]
# Licence texts that a copyright file names without holding: the GCC Runtime
# Library Exception of libstdc++ and libgcc is an exception to the GPL 3.
REFERENCED_LICENCES = {"gcc-mingw-w64-base": ["/usr/share/common-licenses/GPL-3"]}


def debian_packages(paths):
    """The Debian package that installed each of `paths` (one dpkg call: each
    call reads the whole package database)."""
    out = subprocess.run(["dpkg", "-S", *paths], capture_output=True, text=True).stdout
    owner = {}
    for line in out.splitlines():
        package, sep, path = line.partition(": ")
        if sep and path in paths:
            owner[path] = package.split(",")[0].strip()
    for path in paths:
        if path not in owner:
            raise SystemExit(f"package.py: no Debian package holds {path}: its licence is unknown")
    return owner


def copyright_of(package):
    """(name, path) of the package's copyright file; packages that share one
    (a symbolic link to another package's documents) share the name."""
    path = os.path.realpath(f"/usr/share/doc/{package}/copyright")
    if not os.path.isfile(path):
        raise SystemExit(f"package.py: package {package} has no copyright file")
    return os.path.basename(os.path.dirname(path)), path


def licences(build_dir):
    """The licence files to ship, name -> source path, and the text of
    licenses/libraries.txt, which says what is inside each program."""
    files = {}
    lines = ["The libraries inside the programs, by the Debian 12 package they were built from, and the file",
             "here that holds that package's copyright and licence.", ""]
    linked = {p: libraries.linked_files(os.path.join(build_dir, "src", p + ".map"), build_dir) for p in PROGRAMS}
    owner = debian_packages(sorted({path for paths in linked.values() for path in paths}))
    for program in PROGRAMS:
        by_package = {}
        for path in linked[program]:
            by_package.setdefault(owner[path], []).append(os.path.basename(path))
        for name, package in HEADER_ONLY:
            if name == program:
                by_package.setdefault(package, []).append("(headers)")
        lines.append(program)
        for package in sorted(by_package):
            name, source = copyright_of(package)
            files[f"{name}.txt"] = source
            for extra in REFERENCED_LICENCES.get(name, []):
                files[os.path.basename(extra) + ".txt"] = extra
            lines.append(f"  {package}: {', '.join(sorted(set(by_package[package])))}")
            lines.append(f"    -> {name}.txt")
        lines.append("")
    lines.append("System DLLs of Windows that the programs call are not part of them. GPL-3.txt is the licence")
    lines.append("to which the GCC Runtime Library Exception in gcc-mingw-w64-base.txt is an exception.")
    return files, "\n".join(lines) + "\n"


def windows_text(path):
    """A text file of the source tree (UTF-8, LF) as the players' Windows
    reads it: code page 936, CR LF."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("gbk")


def entry(name, epoch):
    info = zipfile.ZipInfo(name, date_time=time.gmtime(max(epoch, 315532800))[:6])
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 0  # MS-DOS: no Unix modes in the external attributes
    info.external_attr = 0
    return info


def main():
    parser = argparse.ArgumentParser()
    for option in ("--build-dir", "--source-dir", "--out", "--version"):
        parser.add_argument(option, required=True)
    parser.add_argument("--epoch", type=int, required=True)
    args = parser.parse_args()

    stem = f"skinhelper-{args.version}-win64"
    contents = {}
    with tempfile.TemporaryDirectory() as work:
        for program in PROGRAMS:
            stripped = os.path.join(work, program)
            subprocess.run([STRIP, "-o", stripped, os.path.join(args.build_dir, "src", program)], check=True)
            with open(stripped, "rb") as f:
                contents[program] = f.read()
    release = os.path.join(args.source_dir, "assets", "release")
    contents["x.ini"] = windows_text(os.path.join(release, "x.ini"))
    contents["使用说明.txt"] = windows_text(os.path.join(release, "使用说明.txt"))
    files, summary = licences(args.build_dir)
    for name, source in files.items():
        with open(source, "rb") as f:
            contents[f"licenses/{name}"] = f.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    contents["licenses/libraries.txt"] = summary.replace("\n", "\r\n").encode("ascii")

    os.makedirs(args.out, exist_ok=True)
    target = os.path.join(args.out, stem + ".zip")
    partial = target + ".part"
    # The programs first, then everything else by name.
    order = PROGRAMS + sorted(n for n in contents if n not in PROGRAMS)
    with zipfile.ZipFile(partial, "w") as z:
        for name in order:
            z.writestr(entry(name, args.epoch), contents[name], compresslevel=9)
    os.replace(partial, target)
    with open(target, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    with open(target + ".sha256", "w", encoding="ascii", newline="\n") as f:
        f.write(f"{digest}  {stem}.zip\n")
    print(target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
