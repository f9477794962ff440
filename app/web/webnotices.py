"""The site's notices.txt: Wyrmtally's own licence, then every library built into
wyrmtally.wasm and wyrmtally.js, each with its copyright and its licence in full, read from
where those libraries come from: Qt's source tree (its qt_attribution.json files) and Debian's
copyright file of emscripten, whose C and C++ libraries and JavaScript run-time are linked in.
A missing file or entry is an error, so the notices cannot silently fall behind what ships.
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "windows"))
import notices as shared  # noqa: E402

RULE = shared.RULE

# Qt's bundled code built into the .wasm (-qt-zlib -qt-pcre -qt-libpng -qt-freetype
# -qt-harfbuzz, no ICU), and the two fonts the wasm platform carries ("dejayvu" is Qt's id).
QT_CORE = shared.QT_CORE
QT_GUI = [ident for ident in shared.QT_GUI if ident != "xserverhelper"] + ["dejayvu"]

EMSCRIPTEN_COPYRIGHT = "/usr/share/doc/emscripten/copyright"
LIBERATION_COPYRIGHT = "/usr/share/doc/fonts-liberation/copyright"
# The parts of emscripten that are linked into the program: its JavaScript run-time and the
# system libraries (musl's C library, LLVM's C++ library and run-time support).
EMSCRIPTEN_PARTS = ["*", "system/lib/libc/musl/*", "system/lib/libcxx/*",
                    "system/lib/libcxxabi/*", "system/lib/compiler-rt/*",
                    "system/lib/libunwind/*"]


def emscripten_entry(copyright_file=EMSCRIPTEN_COPYRIGHT):
    paragraphs = shared.dep5_paragraphs(copyright_file)
    standalone = {p["License"].split("\n", 1)[0]: p["License"] for p in paragraphs
                  if "Files" not in p and "License" in p}
    text = f"{RULE}\nEmscripten's run-time and system libraries (in wyrmtally.js and wyrmtally.wasm)\n\n"
    used = []
    for part in EMSCRIPTEN_PARTS:
        found = [p for p in paragraphs if "Files" in p and part in p["Files"].split()]
        if not found:
            raise LookupError(f"no paragraph for {part} in {copyright_file}")
        p = found[0]
        licence = p["License"]
        name = licence.split("\n", 1)[0]
        text += f"Files: {part}\nCopyright: {p['Copyright']}\nLicence: {licence}\n\n"
        for single in re.split(r"\s+(?:or|and)\s+", name):
            single = re.sub(r"\s+with\s+.*$", "", single).strip()
            if single not in used:
                used.append(single)
    for name in used:
        if name not in standalone:
            raise LookupError(f"no text for licence {name!r} in {copyright_file}")
        body = standalone[name]
        text += f"{RULE}\nLicence {body}\n\n"
        for common in re.findall(r"/usr/share/common-licenses/[\w.+-]+", body):
            if os.path.isfile(common):
                text += shared.read(common) + "\n"
    return text


def write_notices(out, own_licence, qt_source, qt_version, source_name, commit):
    """Writes the notices to `out`. `source_name` is the source archive beside it, if any."""
    try:
        licences = os.path.join(qt_source, "LICENSES")
        entries = shared.attributions(qt_source)
        relink = (
            f"The program's source, commit {commit}, with its build instructions, is in this\n"
            f"folder as {source_name}. ./web.sh builds it (README, \"In the browser\"), so you\n"
            "may link it against your own build of Qt and put the result in place of\n"
            "wyrmtally.js and wyrmtally.wasm.\n\n" if source_name else
            "This build carries no source archive; build the program from its source with\n"
            "./web.sh (README, \"In the browser\") to link it against your own build of Qt.\n\n")
        text = (
            "Wyrmtally in the browser\n\n"
            f"{RULE}\nWyrmtally\n\n{shared.read(own_licence)}\n"
            "wyrmtally.wasm and wyrmtally.js also carry the libraries below, linked in\n"
            "statically. Each is named with its copyright and its licence in full.\n\n"
            f"{RULE}\nQt {qt_version} (Qt Core, Qt GUI, Qt Widgets and the WebAssembly platform)\n\n"
            "Copyright (C) The Qt Company Ltd. and other contributors.\n\n"
            "Used under the GNU Lesser General Public License version 3, whose text follows,\n"
            "together with the GNU General Public License version 3 it builds on. It is built\n"
            "from Debian's qt6-base source package of the same version\n"
            "(https://sources.debian.org/src/qt6-base/).\n\n"
            f"{relink}"
            f"{shared.read(os.path.join(licences, 'LGPL-3.0-only.txt'))}\n"
            f"{RULE}\nGNU General Public License, version 3 (for Qt)\n\n"
            f"{shared.read(os.path.join(licences, 'GPL-3.0-only.txt'))}\n"
        )
        shown = {}
        text += "".join(shared.qt_entry(entries, ident, "wyrmtally.wasm", shown)
                        for ident in QT_CORE + QT_GUI)
        text += emscripten_entry()
        text += (f"{RULE}\nLiberation Sans Regular (in wyrmtally.wasm), the face the window is "
                 "drawn in, unchanged from\nDebian's fonts-liberation package\n\n"
                 f"{shared.read(LIBERATION_COPYRIGHT)}\n")
    except shared.Missing as missing:
        raise LookupError(str(missing)) from None
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
