#!/usr/bin/env python3
"""Checks lirobox-<version>.zip or lirobox-columns-<version>.zip as the file
manager and a bare Windows see it.

  check_package.py ZIP --version X.Y.Z --objdump32 TOOL --objdump64 TOOL
                   [--package lirobox|columns]

Unpacks the zip and checks
  contents: exactly the shipped files at its top, no lirobox.ini;
            pluginst.inf parses and says how to install; both plugin files
            are of their bitness and export their functions under plain
            names; every binary imports system DLLs only (the runtime is
            linked in);
  versions: every binary carries a version resource with the package's
            version.
--checks picks them (default: contents,versions). --unpack-to DIR leaves
the unpacked files in DIR for the tests that install from them.

  check_package.py --make CMAKE MAKE_ZIP_ARGS... -- ZIP ...

first runs make_zip.cmake (cmake -DOUT=ZIP ARGS...); when it reports missing
parts, exits 77 (skipped) with its message.

  check_package.py --binaries --version X.Y.Z --objdump TOOL --pe-format FMT
                   [--plugin NAME] FILE...

checks the built binaries of one Windows tree the same way (format, plain
exports of the plugin NAME: a .wdx or .wdx64 the content plugin's, any other
the panel plugin's; system imports, version resource), without a zip and
without running any of them.
"""

import argparse
import configparser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

SKIPPED = 77

SHIPPED = {
    "lirobox.wfx", "lirobox.wfx64", "lirotag.exe", "settings.exe",
    "liroinfo.exe", "readme.txt", "pluginst.inf",
}

EXPORTS = [
    "FsInit", "FsGetDefRootName", "FsFindFirst", "FsFindNext", "FsFindClose",
    "FsStatusInfo", "FsPutFile", "FsGetFile", "FsDeleteFile", "FsExecuteFile",
    "FsLinksToLocalFiles", "FsGetLocalName", "FsGetLocalNameW",
    # The Unicode forms, which the file manager calls instead when they are there.
    "FsInitW", "FsFindFirstW", "FsFindNextW", "FsPutFileW", "FsGetFileW",
    "FsDeleteFileW", "FsExecuteFileW",
    # The columns of the panel's entries.
    "FsContentGetSupportedField", "FsContentGetSupportedFieldFlags", "FsContentGetValue",
    "FsContentGetValueW", "FsContentStopGetValue", "FsContentStopGetValueW",
    "FsContentGetDefaultView", "FsContentGetDefaultViewW",
    # The entries' icons and thumbnails, and background copies out.
    "FsExtractCustomIcon", "FsExtractCustomIconW", "FsGetBackgroundFlags",
    "FsGetPreviewBitmap", "FsGetPreviewBitmapW",
    # The sets of "Change attributes" (offered only with FsSetAttr).
    "FsContentSetValue", "FsContentSetValueW", "FsSetAttr", "FsSetAttrW",
]

# The content plugin's (lirobox.wdx, lirobox.wdx64).
CONTENT_EXPORTS = [
    "ContentGetDetectString", "ContentGetSupportedField", "ContentGetSupportedFieldFlags",
    "ContentGetValue", "ContentGetValueW", "ContentStopGetValue", "ContentStopGetValueW",
    "ContentSetValue", "ContentSetValueW", "ContentSetDefaultParams", "ContentPluginUnloading",
]


def plugin_exports(name):
    return CONTENT_EXPORTS if name.endswith((".wdx", ".wdx64")) else EXPORTS

# Binary, PE format objdump names, whether it is the plugin.
BINARIES = [
    ("lirobox.wfx", "pei-i386", True),
    ("lirobox.wfx64", "pei-x86-64", True),
    ("lirotag.exe", "pei-i386", False),
    ("settings.exe", "pei-i386", False),
    ("liroinfo.exe", "pei-i386", False),
]

# DLLs that every Windows has. Anything else (libstdc++-6.dll,
# libgcc_s_dw2-1.dll, libwinpthread-1.dll, ...) would be missing on a bare
# machine.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "comdlg32.dll",
    "comctl32.dll", "advapi32.dll", "ole32.dll", "oleaut32.dll", "shlwapi.dll",
    "msvcrt.dll", "ucrtbase.dll", "version.dll", "ws2_32.dll", "winmm.dll",
    "bcrypt.dll", "ntdll.dll", "uxtheme.dll",
}

INF_KEYS = {
    "type": "wfx",
    "file": "lirobox.wfx",
    "defaultdir": "lirobox",
}

# What each package holds: its files, its binaries (as BINARIES) and the
# install keys of its pluginst.inf.
PACKAGES = {
    "lirobox": (SHIPPED, BINARIES, INF_KEYS),
    "columns": (
        {"lirobox.wdx", "lirobox.wdx64", "pluginst.inf"},
        [("lirobox.wdx", "pei-i386", True), ("lirobox.wdx64", "pei-x86-64", True)],
        {"type": "wdx", "file": "lirobox.wdx", "defaultdir": "lirobox"},
    ),
}


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, ok, message):
        if not ok:
            self.failures.append(message)
        return ok


def objdump(tool, path):
    return subprocess.run([tool, "-p", path], check=True, capture_output=True,
                          text=True, errors="replace").stdout


def export_names(dump):
    """Names in the export table's [Ordinal/Name Pointer] Table."""
    names = []
    in_table = False
    for line in dump.splitlines():
        if "[Ordinal/Name Pointer] Table" in line:
            in_table = True
            continue
        if in_table:
            m = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
            if not m:
                break
            names.append(m.group(1))
    return names


def imported_dlls(dump):
    return re.findall(r"DLL Name:\s*(\S+)", dump)


def file_version(data):
    """FILEVERSION of the VS_FIXEDFILEINFO block, or None."""
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0 or at + 16 > len(data):
        return None
    ms, ls = struct.unpack_from("<II", data, at + 8)
    return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def check_zip(zip_path, version, objdump32, objdump64, checks, package="lirobox"):
    shipped, binaries, inf_keys = PACKAGES[package]
    c = Checks()
    with zipfile.ZipFile(zip_path) as z:
        c.expect(z.testzip() is None, "a member of the zip is damaged")
        names = z.namelist()
        if "contents" in checks:
            c.expect(not any(os.path.basename(n).lower() == "lirobox.ini" for n in names),
                     "the zip holds a lirobox.ini: an update would overwrite the user's settings")
            c.expect(set(names) == shipped and len(names) == len(shipped),
                     "the zip holds %s, expected exactly %s" % (sorted(names), sorted(shipped)))
        with tempfile.TemporaryDirectory() as unpacked:
            z.extractall(unpacked)
            if "contents" in checks:
                check_inf(c, os.path.join(unpacked, "pluginst.inf"), version, inf_keys)
            for name, pe_format, is_plugin in binaries:
                path = os.path.join(unpacked, name)
                if not c.expect(os.path.isfile(path), "%s is missing" % name):
                    continue
                tool = objdump64 if pe_format == "pei-x86-64" else objdump32
                if "contents" in checks:
                    check_binary(c, path, name, pe_format, is_plugin, tool)
                    check_stripped(c, path, name)
                if "versions" in checks:
                    check_version(c, path, name, version)
    return c.failures


def coff_symbols_and_sections(data):
    """The COFF symbol count and the section names of a PE file."""
    pe = struct.unpack_from("<I", data, 60)[0]
    sections, = struct.unpack_from("<H", data, pe + 6)
    symbols_at, symbols = struct.unpack_from("<II", data, pe + 12)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    table = pe + 24 + optional_size
    names = []
    for i in range(sections):
        raw = data[table + 40 * i:table + 40 * i + 8].rstrip(b"\0").decode("latin-1")
        if raw.startswith("/") and symbols_at:
            # A long name, kept in the string table after the symbols.
            strings = symbols_at + 18 * symbols
            offset = int(raw[1:])
            end = data.index(b"\0", strings + offset)
            raw = data[strings + offset:end].decode("latin-1")
        names.append(raw)
    return symbols, names


def check_stripped(c, path, name):
    """A shipped binary carries neither symbols nor debug information; its
    size is printed, so a change that grows it shows in the test's output."""
    with open(path, "rb") as f:
        data = f.read()
    symbols, sections = coff_symbols_and_sections(data)
    print("%-14s %9d bytes" % (name, len(data)))
    c.expect(symbols == 0, "%s keeps %d symbols: not stripped" % (name, symbols))
    debug = [s for s in sections if s.startswith(".debug") or s.startswith(".zdebug")]
    c.expect(not debug, "%s keeps debug sections %s" % (name, debug))


def check_inf(c, path, version, inf_keys):
    if not c.expect(os.path.isfile(path), "pluginst.inf is missing"):
        return
    with open(path, "rb") as f:
        raw = f.read()
    c.expect(all(b < 0x80 for b in raw), "pluginst.inf is not plain ASCII")
    inf = configparser.ConfigParser(interpolation=None)
    try:
        inf.read_string(raw.decode("ascii", "replace"))
    except configparser.Error as e:
        c.expect(False, "pluginst.inf does not parse: %s" % e)
        return
    if not c.expect(inf.has_section("plugininstall"), "pluginst.inf has no [plugininstall]"):
        return
    section = inf["plugininstall"]
    expected = dict(inf_keys, version=version)
    for key, value in expected.items():
        c.expect(section.get(key) == value,
                 "pluginst.inf: %s=%r, expected %r" % (key, section.get(key), value))
    c.expect(bool(section.get("description", "").strip()), "pluginst.inf: no description")


def check_binary(c, path, name, pe_format, is_plugin, tool):
    dump = objdump(tool, path)
    m = re.search(r"file format (\S+)", subprocess.run(
        [tool, "-f", path], check=True, capture_output=True, text=True).stdout)
    c.expect(m and m.group(1) == pe_format,
             "%s is %s, expected %s" % (name, m.group(1) if m else "unknown", pe_format))
    if is_plugin:
        exported = export_names(dump)
        for function in plugin_exports(name):
            c.expect(function in exported, "%s does not export %s" % (name, function))
        decorated = [n for n in exported if "@" in n or n.lstrip("_") != n]
        c.expect(not decorated, "%s exports decorated names %s" % (name, decorated))
    for dll in imported_dlls(dump):
        c.expect(dll.lower() in SYSTEM_DLLS,
                 "%s imports %s, which a bare Windows does not have" % (name, dll))


def check_version(c, path, name, version):
    with open(path, "rb") as f:
        found = file_version(f.read())
    wanted = tuple(int(p) for p in version.split(".")) + (0,)
    c.expect(found is not None, "%s has no version resource" % name)
    if found is not None:
        c.expect(found == wanted, "%s has the version %s, expected %s" % (
            name, ".".join(map(str, found)), ".".join(map(str, wanted))))


def check_binaries(argv):
    p = argparse.ArgumentParser(prog="check_package.py --binaries")
    p.add_argument("--version", required=True)
    p.add_argument("--objdump", required=True)
    p.add_argument("--pe-format", required=True)
    p.add_argument("--plugin", default="")
    p.add_argument("files", nargs="+")
    args = p.parse_args(argv)
    c = Checks()
    for path in args.files:
        name = os.path.basename(path)
        if not c.expect(os.path.isfile(path), "%s is missing" % path):
            continue
        check_binary(c, path, name, args.pe_format, name == args.plugin, args.objdump)
        check_version(c, path, name, args.version)
    for f in c.failures:
        print("FAIL: " + f)
    if c.failures:
        return 1
    print("binaries ok (%s): %s" % (args.pe_format, ", ".join(map(os.path.basename, args.files))))
    return 0


def main():
    argv = sys.argv[1:]
    if argv and argv[0] == "--binaries":
        return check_binaries(argv[1:])
    if argv and argv[0] == "--make":
        split = argv.index("--")
        cmake, make_args = argv[1], argv[2:split]
        argv = argv[split + 1:]
    else:
        cmake = None
    p = argparse.ArgumentParser()
    p.add_argument("zip")
    p.add_argument("--version", required=True)
    p.add_argument("--objdump32", required=True)
    p.add_argument("--objdump64", required=True)
    p.add_argument("--checks", default="contents,versions")
    p.add_argument("--unpack-to")
    p.add_argument("--package", choices=sorted(PACKAGES), default="lirobox")
    args = p.parse_args(argv)

    if cmake:
        made = subprocess.run([cmake, "-DOUT=" + args.zip] + make_args,
                              capture_output=True, text=True)
        sys.stdout.write(made.stdout)
        sys.stdout.write(made.stderr)
        if made.returncode != 0:
            return 1
        if not os.path.isfile(args.zip):
            print("SKIPPED: the package could not be made (above); build both Windows trees, "
                  "e.g. with scripts/package.sh")
            return SKIPPED

    checks = set(args.checks.split(","))
    failures = check_zip(args.zip, args.version, args.objdump32, args.objdump64, checks,
                         args.package)
    if args.unpack_to:
        shutil.rmtree(args.unpack_to, ignore_errors=True)
        with zipfile.ZipFile(args.zip) as z:
            z.extractall(args.unpack_to)
    for f in failures:
        print("FAIL: " + f)
    if failures:
        return 1
    print("package ok (%s): %s" % (args.checks, args.zip))
    return 0


if __name__ == "__main__":
    sys.exit(main())
