#!/usr/bin/env python3
"""Reads the built executable's resources with wrestool, as Explorer would show them.

Usage: check_exe_resources.py PROGRAM.exe VERSION INSTALLER.exe PARTY.exe

Checks of each program, the calculator and the party sheet, that every resource is Russian
(1049), that MAINICON is one 32 x 32 image in 16 colours, that a manifest is there, and that the
version block holds the fixed and string fields, with the program's own description; that the
two MAINICONs are not one picture; and that the installer has a version block of its own, in
English as its pages are.
"""

import re
import struct
import subprocess
import sys
import tempfile

RUSSIAN = 1049


def wrestool(*arguments):
    return subprocess.run(["wrestool", *arguments], check=True, capture_output=True).stdout


def resources(program):
    """(type, name, language) of each resource wrestool lists."""
    found = []
    for line in wrestool("-l", program).decode().splitlines():
        fields = dict(re.findall(r"--(type|name|language)=(\S+)", line))
        name = fields.get("name", "").strip("'")
        found.append((fields.get("type"), name, int(fields.get("language", -1))))
    return found


def icon_images(program, name):
    with tempfile.NamedTemporaryFile(suffix=".ico") as ico:
        ico.write(wrestool("-x", "-t14", f"-n{name}", program))
        ico.flush()
        listing = subprocess.run(["icotool", "-l", ico.name], check=True, capture_output=True,
                                 text=True).stdout
    return [(int(w), int(h), int(d)) for w, h, d in
            re.findall(r"--width=(\d+) --height=(\d+) --bit-depth=(\d+)", listing)]


def version_block(data):
    """The VS_FIXEDFILEINFO words and the StringFileInfo tables of a VS_VERSIONINFO."""

    def node(offset):
        length, value_length, kind = struct.unpack_from("<HHH", data, offset)
        key_end = offset + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[offset + 6:key_end].decode("utf-16-le")
        value_at = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if kind == 1 else value_length
        value = data[value_at:value_at + value_size]
        children_at = (value_at + value_size + 3) & ~3
        children = []
        while children_at < offset + length:
            child = node(children_at)
            children.append(child)
            children_at = (children_at + child["length"] + 3) & ~3
        return {"key": key, "value": value, "kind": kind, "children": children, "length": length}

    root = node(0)
    fixed = struct.unpack_from("<13I", root["value"])
    tables = {}
    for block in root["children"]:
        if block["key"] == "StringFileInfo":
            for table in block["children"]:
                tables[table["key"]] = {
                    entry["key"]: entry["value"].decode("utf-16-le").rstrip("\0")
                    for entry in table["children"]}
        if block["key"] == "VarFileInfo":
            for var in block["children"]:
                tables[var["key"]] = struct.unpack_from("<HH", var["value"])
    return fixed, tables


def check_program(program, version, description, failures):
    major, minor, patch, tweak = (int(part) for part in version.split("."))
    name = program.rsplit("/", 1)[-1]

    def expect(what, actual, wanted):
        if actual != wanted:
            failures.append(f"{name}: {what}: {actual!r}, wanted {wanted!r}")

    listed = resources(program)
    expect("languages", sorted({language for _, _, language in listed}), [RUSSIAN])
    kinds = {(kind, name) for kind, name, _ in listed}
    for wanted in [("14", "MAINICON"), ("16", "1"), ("24", "1")]:
        if wanted not in kinds:
            failures.append(f"{name}: no resource of type {wanted[0]} named {wanted[1]}: "
                            f"{sorted(kinds)}")
    expect("MAINICON images (width, height, bits)", icon_images(program, "MAINICON"),
           [(32, 32, 4)])

    fixed, tables = version_block(wrestool("-x", "-R", "-t16", "-n1", program))
    expect("signature", hex(fixed[0]), hex(0xFEEF04BD))
    expect("file version", (fixed[2] >> 16, fixed[2] & 0xFFFF, fixed[3] >> 16, fixed[3] & 0xFFFF),
           (major, minor, patch, tweak))
    expect("product version",
           (fixed[4] >> 16, fixed[4] & 0xFFFF, fixed[5] >> 16, fixed[5] & 0xFFFF),
           (major, minor, patch, tweak))
    expect("flags", fixed[7] & fixed[6], 0)
    expect("OS", fixed[8], 0x4)
    expect("file type", fixed[9], 0x1)
    expect("translation", tables.get("Translation"), (RUSSIAN, 1251))
    expect("strings", tables.get("041904E3"), {
        "FileVersion": version,
        "ProductVersion": f"{major}.{minor}",
        "FileDescription": description,
        "InternalName": description,
        "ProductName": "Wyrmtally",
        "Comments": "Wyrmtally for D&D 3rd edition",
    })


def main():
    program, version, installer, party = sys.argv[1:5]
    major, minor, patch, tweak = (int(part) for part in version.split("."))
    failures = []

    def expect(what, actual, wanted):
        if actual != wanted:
            failures.append(f"{what}: {actual!r}, wanted {wanted!r}")

    check_program(program, version, "Wyrmtally", failures)
    check_program(party, version, "Wyrmtally party sheet", failures)
    # Told apart at a glance: in Explorer, the taskbar and the Start menu.
    if (wrestool("-x", "-t14", "-nMAINICON", program)
            == wrestool("-x", "-t14", "-nMAINICON", party)):
        failures.append("the party sheet's MAINICON is the calculator's picture")

    fixed, tables = version_block(wrestool("-x", "-R", "-t16", "-n1", installer))
    expect("installer file version",
           (fixed[2] >> 16, fixed[2] & 0xFFFF, fixed[3] >> 16, fixed[3] & 0xFFFF),
           (major, minor, patch, tweak))
    expect("installer product version",
           (fixed[4] >> 16, fixed[4] & 0xFFFF, fixed[5] >> 16, fixed[5] & 0xFFFF),
           (major, minor, patch, tweak))
    strings = tables.get("040904e4", {})
    for name, wanted in [("FileVersion", version), ("ProductVersion", f"{major}.{minor}"),
                         ("ProductName", "Wyrmtally"), ("FileDescription", "Wyrmtally Setup"),
                         ("Comments", "Wyrmtally for D&D 3rd edition")]:
        expect(f"installer {name}", strings.get(name), wanted)

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
