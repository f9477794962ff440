#!/usr/bin/env python3
"""Writes THIRD-PARTY.txt for the Windows package: every library the shipped DLLs carry, with
its copyright lines and its licence text in full, read from where those libraries come from.

Usage: notices.py --qt-source DIR --qt-version V --out FILE

The Qt entries come from the qt6-base source tree the DLLs were built from (its
qt_attribution.json files and the licence files beside them); the MinGW run-time entries from
Debian's copyright files of the packages that hold the DLLs. A missing file or entry is an
error, so the notices cannot silently fall behind what ships.
"""

import argparse
import glob
import json
import os
import re
import sys

RULE = "=" * 78

# The bundled code inside the Qt DLLs, by the id of its attribution entry. Built with
# -qt-zlib -qt-pcre -qt-libpng -qt-freetype -qt-harfbuzz, no ICU, no JPEG and no Markdown
# reader (scripts/qt-features.sh), so these are compiled in. Qt6Network.dll carries none: it is
# built without the public suffix list (scripts/windows/qt.sh).
QT_CORE = ["zlib", "pcre2", "pcre2-sljit", "doubleconversion", "tinycbor", "easing", "siphash",
           "md4", "md5", "sha1", "sha3_endian", "sha3_keccak", "blake2", "rfc6234",
           "unicode-character-database", "unicode-cldr"]
QT_GUI = ["freetype", "freetype-zlib", "freetype-bdf", "freetype-pcf", "grayraster", "harfbuzz-ng",
          "libpng", "smooth-scaling-algorithm", "xserverhelper", "icc-sRGB-color-profile",
          "aglfn", "opengl-headers"]

GCC_COPYRIGHT = "/usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright"
MINGW_COPYRIGHT = "/usr/share/doc/mingw-w64-x86-64-dev/copyright"
GPL3 = "/usr/share/common-licenses/GPL-3"


class Missing(Exception):
    pass


def read(path):
    if not os.path.isfile(path):
        raise Missing(f"no {path}")
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().replace("\r\n", "\n").strip("\n") + "\n"


def attributions(qt_source):
    """Every qt_attribution.json entry of the source tree by id, with its folder."""
    entries = {}
    for path in sorted(glob.glob(os.path.join(qt_source, "src", "**", "qt_attribution.json"),
                                 recursive=True)):
        with open(path, encoding="utf-8") as f:
            data = json.loads(f.read(), strict=False)
        for entry in data if isinstance(data, list) else [data]:
            # By id in lower case: Qt 6.8 wrote "icc-sRGB-color-profile" in lower case.
            entries[entry["Id"].lower()] = (os.path.dirname(path), entry)
    return entries


def qt_entry(entries, ident, dll, shown):
    if ident.lower() not in entries:
        raise Missing(f"no attribution {ident!r} in the Qt source")
    folder, entry = entries[ident.lower()]
    files = entry.get("LicenseFiles") or entry.get("LicenseFile") or []
    if isinstance(files, str):
        files = [files]
    copyright = entry.get("Copyright", "")
    # A single string, or since Qt 6.7 also a list of lines.
    if isinstance(copyright, list):
        copyright = "\n".join(copyright)
    copyright = copyright.strip()
    if not copyright and not files:
        raise Missing(f"attribution {ident!r} names neither a copyright nor a licence file")
    name = entry.get("Name", ident)
    version = entry.get("Version", "")
    lines = [RULE, f"{name}{' ' + version if version else ''} (in {dll})", ""]
    if copyright:
        lines += [copyright, ""]
    lines += [f"Licence: {entry.get('License', entry.get('LicenseId', ''))}", ""]
    if ident == "freetype":
        # The FreeType License asks for this credit in the documentation.
        year = max(re.findall(r"\b(?:19|20)\d\d\b", copyright))
        lines += [f"Portions of this software are copyright \u00a9 {year} The FreeType Project "
                  "(www.freetype.org). All rights reserved.", ""]
    text = "\n".join(lines) + "\n"
    for licence in files:
        path = os.path.realpath(os.path.join(folder, licence))
        if path in shown:
            text += f"The licence text is the one given above for {shown[path]}.\n\n"
            continue
        shown[path] = name
        text += read(path) + "\n"
    return text


def dep5_paragraphs(path):
    """The paragraphs of a machine-readable Debian copyright file as lists of (field, value)."""
    paragraphs = []
    for block in read(path).split("\n\n"):
        fields = []
        for line in block.splitlines():
            if line.startswith((" ", "\t")) and fields:
                continuation = line.strip()
                fields[-1][1].append("" if continuation == "." else continuation)
            elif ":" in line and not line.startswith("#"):
                key, _, value = line.partition(":")
                fields.append((key, [value.strip()]))
        if fields:
            paragraphs.append(dict((key, "\n".join(value)) for key, value in fields))
    return paragraphs


def winpthreads_entry():
    paragraphs = dep5_paragraphs(MINGW_COPYRIGHT)
    standalone = {p["License"].split("\n", 1)[0]: p["License"] for p in paragraphs
                  if "Files" not in p and "License" in p}
    parts = [p for p in paragraphs if "Files" in p and "winpthreads/" in p["Files"]
             and "tests_pthread" not in p["Files"]]
    if not parts:
        raise Missing(f"no winpthreads paragraph in {MINGW_COPYRIGHT}")
    text = f"{RULE}\nMinGW-w64 winpthreads (libwinpthread-1.dll)\n\n"
    for part in parts:
        licence = part["License"]
        name = licence.split("\n", 1)[0]
        if "\n" not in licence:
            if name not in standalone:
                raise Missing(f"no text for licence {name!r} in {MINGW_COPYRIGHT}")
            licence = standalone[name]
        files = " ".join(part["Files"].split())
        text += f"Files: {files}\nCopyright: {part['Copyright']}\nLicence: {licence}\n\n"
    return text


def gcc_entry():
    copyright = read(GCC_COPYRIGHT)
    start = copyright.find("GCC is Copyright (C)")
    statement = copyright[start:copyright.find("\n\n", start)] if start >= 0 else ""
    start = copyright.find("GCC RUNTIME LIBRARY EXCEPTION")
    last = copyright.find("2. No Weakening of GCC Copyleft.", start)
    if not statement or start < 0 or last < 0:
        raise Missing(f"no GCC Runtime Library Exception in {GCC_COPYRIGHT}")
    exception = copyright[start:copyright.find("\n\n\n", last)]
    return (f"{RULE}\nThe GCC run-time libraries (libgcc_s_seh-1.dll, libstdc++-6.dll)\n\n"
            f"{statement}\n\nThey are licensed under the GNU General Public License, version 3 "
            "or later,\nwith version 3.1 of the GCC Runtime Library Exception:\n\n"
            f"{exception}\n\n{RULE}\nGNU General Public License, version 3\n\n{read(GPL3)}\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qt-source", required=True)
    parser.add_argument("--qt-version", required=True)
    parser.add_argument("--out", required=True)
    options = parser.parse_args()
    licences = os.path.join(options.qt_source, "LICENSES")
    try:
        entries = attributions(options.qt_source)
        qt_copyright = "Copyright (C) The Qt Company Ltd. and other contributors."
        text = (
            "Wyrmtally for Windows ships these libraries beside wyrmtally.exe and\n"
            "wyrmtally-party.exe. Each is named below with the DLL that carries it, its\n"
            "copyright and its licence in full.\n\n"
            f"{RULE}\nQt {options.qt_version} (Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, "
            "Qt6Network.dll and the\nplugins in platforms\\, imageformats\\ and styles\\)\n\n"
            f"{qt_copyright}\n\n"
            "Used under the GNU Lesser General Public License version 3, whose text follows,\n"
            "together with the GNU General Public License version 3 it builds on. The DLLs are\n"
            "built from Debian's qt6-base source package of the same version\n"
            "(https://sources.debian.org/src/qt6-base/). You may replace them with your own\n"
            "build of the same Qt version; the programs load whichever DLLs sit beside them.\n\n"
            f"{read(os.path.join(licences, 'LGPL-3.0-only.txt'))}\n"
            f"{RULE}\nGNU General Public License, version 3 (for Qt)\n\n"
            f"{read(os.path.join(licences, 'GPL-3.0-only.txt'))}\n"
        )
        shown = {}
        text += "".join(qt_entry(entries, ident, "Qt6Core.dll", shown) for ident in QT_CORE)
        text += "".join(qt_entry(entries, ident, "Qt6Gui.dll", shown) for ident in QT_GUI)
        text += winpthreads_entry()
        text += gcc_entry()
    except Missing as missing:
        print(f"notices.py: {missing}", file=sys.stderr)
        return 1
    # Windows' own editor expects CR LF.
    with open(options.out, "w", encoding="utf-8", newline="\r\n") as out:
        out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
