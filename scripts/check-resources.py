#!/usr/bin/env python3
"""Reads the manifest and the version resource out of built Windows programs and checks them.

    check-resources.py PROGRAM KIND [PROGRAM KIND]...

KIND says what the program must declare:
  uninstaller  requireAdministrator (it removes machine-wide files and keys), DPI aware, a version
  saver        asInvoker (it runs as whoever starts it, whatever its name), aware of each monitor's
               DPI (dpiAware true/pm, dpiAwareness PerMonitorV2 then PerMonitor), a version
  setup        requireAdministrator, DPI aware, a version with the saver's name and the publisher

Under Wine neither UAC nor DPI scaling can be seen, so what Windows reads is checked here instead:
the RT_MANIFEST resource 1 parsed as XML and the RT_VERSION resource's fixed and string values.
"""
import struct
import sys
import xml.etree.ElementTree as ElementTree

RT_VERSION = 16
RT_MANIFEST = 24
ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
DPI_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
DPI_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"


class Program:
    """A PE file's sections and its resource tree."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if d[:2] != b"MZ":
            raise ValueError("not a Windows program")
        pe = struct.unpack_from("<I", d, 60)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE header")
        sections, optional_size = struct.unpack_from("<H12xH", d, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", d, optional)[0]
        directories = optional + (96 if magic == 0x10B else 112)
        self.resource_rva = struct.unpack_from("<I", d, directories + 2 * 8)[0]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            size, rva, raw_size, raw = struct.unpack_from("<IIII", d, table + 40 * i + 8)
            self.sections.append((rva, max(size, raw_size), raw))

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError("address 0x%x outside every section" % rva)

    def resources(self, kind):
        """{(name id, language): bytes} of one resource type."""
        if not self.resource_rva:
            return {}
        base = self.offset(self.resource_rva)
        found = {}

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self.data, base + directory + 12)
            for i in range(named + numbered):
                ident, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)
                yield ident, target

        for ident, target in entries(0):
            if ident != kind or not target & 0x80000000:
                continue
            for name, languages in entries(target & 0x7FFFFFFF):
                for language, leaf in entries(languages & 0x7FFFFFFF):
                    rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    start = self.offset(rva)
                    found[(name, language)] = self.data[start:start + size]
        return found


def version_strings(block):
    """The fixed file version and the StringFileInfo values of a VS_VERSIONINFO block."""
    def node(at):
        length, value_length, is_text = struct.unpack_from("<HHH", block, at)
        key_end = at + 6
        while block[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = block[at + 6:key_end].decode("utf-16-le")
        value_at = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if is_text else value_length
        children_at = (value_at + value_size + 3) & ~3
        return key, length, block[value_at:value_at + value_size], children_at

    key, length, fixed, children = node(0)
    if key != "VS_VERSION_INFO":
        raise ValueError("the version resource is not a VS_VERSIONINFO")
    signature, _, ms, ls = struct.unpack_from("<IIII", fixed, 0)
    if signature != 0xFEEF04BD:
        raise ValueError("no fixed file information")
    version = "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    strings = {}
    at = children
    while at < length:
        key, size, _, inner = node(at)
        if key == "StringFileInfo":
            table_end = at + size
            while inner < table_end:
                _, table_size, _, entry = node(inner)
                end = inner + table_size
                while entry < end:
                    name, entry_size, value, _ = node(entry)
                    strings[name] = value.decode("utf-16-le").rstrip("\0")
                    entry = (entry + entry_size + 3) & ~3
                inner = (end + 3) & ~3
        at = (at + size + 3) & ~3
    return version, strings


def check(path, kind, problems):
    def fail(text):
        problems.append("%s: %s" % (path, text))

    program = Program(path)
    manifests = program.resources(RT_MANIFEST)
    manifest = [data for (name, _), data in manifests.items() if name == 1]
    if len(manifest) != 1:
        fail("%d manifests with id 1 (want one)" % len(manifest))
    else:
        root = ElementTree.fromstring(manifest[0])
        levels = [e.get("level") for e in root.iter("{%s}requestedExecutionLevel" % ASM_V3)]
        want = "asInvoker" if kind == "saver" else "requireAdministrator"
        if levels != [want]:
            fail("requestedExecutionLevel %s (want %s)" % (levels or "missing", want))
        dpi = [(e.text or "").strip().lower() for e in root.iter("{%s}dpiAware" % DPI_2005)]
        if kind != "saver" and dpi != ["true"]:
            fail("dpiAware %s (want true)" % (dpi or "missing"))
        if kind == "saver":
            # Per monitor: "true/pm" for Windows 8.1, and for Windows 10 the list it reads first,
            # PerMonitorV2 with PerMonitor behind it for the versions before V2. Both where
            # Windows looks for them: windowsSettings of an asm.v3 application element.
            where = "{%s}application/{%s}windowsSettings/" % (ASM_V3, ASM_V3)
            dpi = [(e.text or "").strip().lower() for e in root.findall(where + "{%s}dpiAware" % DPI_2005)]
            if dpi != ["true/pm"]:
                fail("dpiAware %s (want true/pm)" % (dpi or "missing"))
            awareness = [[v.strip().lower() for v in (e.text or "").split(",")]
                         for e in root.findall(where + "{%s}dpiAwareness" % DPI_2016)]
            if awareness != [["permonitorv2", "permonitor"]]:
                fail("dpiAwareness %s (want PerMonitorV2, PerMonitor)" % (awareness or "missing"))

    versions = list(program.resources(RT_VERSION).values())
    if len(versions) != 1:
        fail("%d version resources (want one)" % len(versions))
        return
    version, strings = version_strings(versions[0])
    if version == "0.0.0.0":
        fail("file version 0.0.0.0")
    wanted = ["FileDescription", "FileVersion", "ProductVersion"]
    if kind == "setup":
        wanted.append("ProductName")
        if "CompanyName" not in strings:  # the publisher, which may be empty
            fail("no CompanyName in its version strings")
    for name in wanted:
        if not strings.get(name):
            fail("no %s in its version strings (has %s)" % (name, sorted(strings)))
    print("%s: %s, version %s, %s" % (path, kind, version,
                                      ", ".join("%s=%s" % item for item in sorted(strings.items()))))


def main(argv):
    if len(argv) < 3 or len(argv) % 2 == 0:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    problems = []
    for path, kind in zip(argv[1::2], argv[2::2]):
        if kind not in ("uninstaller", "saver", "setup"):
            print("check-resources: unknown kind " + kind, file=sys.stderr)
            return 2
        try:
            check(path, kind, problems)
        except (OSError, ValueError, struct.error, ElementTree.ParseError) as error:
            problems.append("%s: %s" % (path, error))
    for problem in problems:
        print("FAIL " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
