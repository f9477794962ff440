#!/usr/bin/env python3
"""Writes the site folder and its zip: the calculator's page and the party sheet's, their style
and scripts, the core's binding and WebAssembly module, the icons, the web app manifest, the
service worker, the notices and the source archive.

Usage: site.py --page DIR --core-js FILE --core-wasm FILE --icons DIR --license FILE
               --version V --commit C [--source-archive FILE] --site DIR --zip FILE

Every file but the two pages and service-worker.js carries the first 12 hex digits of its
SHA-256 in its name (page.1a2b3c4d5e6f.css), and the files that name others are written with
those names, so a host may keep any of them for good and a new version never meets an old file.
The page is told the module's length and SHA-256. Two runs on the same inputs give the same
bytes: the zip's entries are sorted and carry the last commit's time (SOURCE_DATE_EPOCH), and
nothing of the build machine is written.
"""

import argparse
import hashlib
import json
import os
import re
import shutil
import sys
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app",
                                "windows"))
import notices as shared  # noqa: E402

RULE = shared.RULE
SOURCE_NAME = "wyrmtally-source.tar.gz"
EMSCRIPTEN_COPYRIGHT = "/usr/share/doc/emscripten/copyright"
# The parts of emscripten that are linked into the module: musl's C library, LLVM's C++
# library and its run-time support, under emscripten's own terms.
EMSCRIPTEN_PARTS = ["*", "system/lib/libc/musl/*", "system/lib/libcxx/*",
                    "system/lib/libcxxabi/*", "system/lib/compiler-rt/*"]
# The party sheet's page, and what it loads beside the core: one style, the calculator's and its
# own, and one script of its three, in this order, so that its first visit waits on two files.
PARTY_PAGE = "party.html"
PARTY_STYLE = ["page.css", "party.css"]
PARTY_SCRIPTS = ["partykeeping.js", "partyrows.js", "party.js"]
# What the service worker keeps only once it is asked for: files that open on request, the
# install icons, which a browser fetches when it installs the app (kept at once, they would
# double what every first visit downloads), and the style a page without scripts takes.
ON_REQUEST = ["notices.txt", SOURCE_NAME, "icons/wyrmtally-192.png", "icons/wyrmtally-512.png",
              "noscript.css"]
# Names of the form "@name@" in the page's files stand for the hashed name of that file.
REFERENCE = re.compile(r"@([A-Za-z0-9_./-]+\.[a-z]+)@")


def hashed(name, data):
    """The name with its content's digest before its suffix, all of it for an archive's
    (wyrmtally-source.<digest>.tar.gz), so the name still ends as its type does."""
    stem, dot, suffix = name.rpartition(".")
    if stem.endswith(".tar"):
        stem, suffix = stem[:-len(".tar")], "tar." + suffix
    return f"{stem}.{hashlib.sha256(data).hexdigest()[:12]}.{suffix}"


def emscripten_entry(copyright_file=EMSCRIPTEN_COPYRIGHT):
    paragraphs = shared.dep5_paragraphs(copyright_file)
    standalone = {p["License"].split("\n", 1)[0]: p["License"] for p in paragraphs
                  if "Files" not in p and "License" in p}
    text = f"{RULE}\nEmscripten's system libraries (in the WebAssembly module, core.*.wasm)\n\n"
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


def notices(own_licence, commit, have_source):
    source = (f"The page's source, commit {commit}, with its build instructions, is the archive\n"
              f"linked from the page as \"Source\" ({SOURCE_NAME}).\n\n" if have_source else
              "This build carries no source archive.\n\n")
    return ("Wyrmtally in the browser\n\n"
            f"{RULE}\nWyrmtally\n\n{shared.read(own_licence)}\n{source}"
            "The WebAssembly module also carries the libraries below, linked in statically.\n"
            "Each is named with its copyright and its licence in full.\n\n"
            + emscripten_entry())


def write_zip(site, path, epoch):
    # A zip stores local time without a zone; the time is the commit's, in UTC.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    names = sorted(os.path.relpath(os.path.join(folder, f), site)
                   for folder, _, files in os.walk(site) for f in files)
    partial = path + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name in names:
            info = zipfile.ZipInfo("wyrmtally/" + name.replace(os.sep, "/"), stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            info.create_system = 3
            with open(os.path.join(site, name), "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    os.replace(partial, path)


def main():
    parser = argparse.ArgumentParser()
    for option in ("page", "core-js", "core-wasm", "icons", "license", "version", "commit",
                   "site", "zip"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--source-archive", default="")
    o = parser.parse_args()

    def read(path):
        with open(path, "rb") as f:
            return f.read()

    # The files as they are, by the name the page's files use for them.
    plain = {
        "core.js": read(o.core_js),
        "core.wasm": read(o.core_wasm),
        "start.js": read(os.path.join(o.page, "start.js")),
        "page.js": read(os.path.join(o.page, "page.js")),
        "page.css": read(os.path.join(o.page, "page.css")),
        "party.css": b"\n".join(read(os.path.join(o.page, name)) for name in PARTY_STYLE),
        "party.js": b"\n".join(read(os.path.join(o.page, name)) for name in PARTY_SCRIPTS),
        "noscript.css": read(os.path.join(o.page, "noscript.css")),
        "icons/wyrmtally-192.png": read(os.path.join(o.page, "icons", "wyrmtally-192.png")),
        "icons/wyrmtally-512.png": read(os.path.join(o.page, "icons", "wyrmtally-512.png")),
        "icons/wyrmtally-32.png": read(os.path.join(o.icons, "hicolor/32x32/apps/wyrmtally.png")),
        "icons/wyrmtally.svg": read(os.path.join(o.icons, "hicolor/scalable/apps/wyrmtally.svg")),
    }
    have_source = bool(o.source_archive) and os.path.isfile(o.source_archive)
    try:
        plain["notices.txt"] = notices(o.license, o.commit, have_source).encode()
    except (LookupError, shared.Missing) as missing:
        print(f"site.py: {missing}", file=sys.stderr)
        return 1
    names = {name: hashed(name, data) for name, data in plain.items()}

    def fill(text, values):
        text = REFERENCE.sub(lambda m: names[m.group(1)], text)
        for key, value in values.items():
            text = text.replace(f"@{key}@", value)
        return text

    # The manifest names the icons, so its own name follows from theirs.
    with open(os.path.join(o.page, "manifest.webmanifest"), encoding="utf-8") as f:
        plain["manifest.webmanifest"] = fill(f.read(), {}).encode()
    names["manifest.webmanifest"] = hashed("manifest.webmanifest", plain["manifest.webmanifest"])
    names[SOURCE_NAME] = (hashed(SOURCE_NAME, read(o.source_archive)) if have_source
                          else SOURCE_NAME)

    wasm = plain["core.wasm"]
    values = {"VERSION": o.version, "COMMIT": o.commit, "CORE_LENGTH": str(len(wasm)),
              "CORE_SHA256": hashlib.sha256(wasm).hexdigest()}
    with open(os.path.join(o.page, "index.html"), encoding="utf-8") as f:
        index = fill(f.read(), values).encode()
    with open(os.path.join(o.page, PARTY_PAGE), encoding="utf-8") as f:
        party = fill(f.read(), values).encode()

    if os.path.isdir(o.site):
        shutil.rmtree(o.site)
    os.makedirs(os.path.join(o.site, "icons"))

    def put(name, data):
        with open(os.path.join(o.site, name), "wb") as f:
            f.write(data)

    for name, data in plain.items():
        put(names[name], data)
    if have_source:
        shutil.copyfile(o.source_archive, os.path.join(o.site, names[SOURCE_NAME]))
    put("index.html", index)
    put(PARTY_PAGE, party)

    # The worker keeps the page and every file it loads at once, and the rest once it is asked
    # for (most visits never open the notices or the source, nor install the app).
    # Its cache is named by the version, the commit and what the files hold.
    kept = sorted(names[name] for name in plain if name not in ON_REQUEST)
    later = sorted(names[name] for name in ON_REQUEST if have_source or name != SOURCE_NAME)
    content = hashlib.sha256(index + party + "".join(kept + later).encode()).hexdigest()[:12]
    values["CACHE"] = f"wyrmtally-{o.version}-{o.commit}-{content}"
    values["FILES"] = json.dumps(["./", f"./{PARTY_PAGE}", *(f"./{name}" for name in kept)],
                                 indent=2)
    values["LATER"] = json.dumps([f"./{name}" for name in later], indent=2)
    with open(os.path.join(o.page, "service-worker.js"), encoding="utf-8") as f:
        put("service-worker.js", fill(f.read(), values).encode())

    write_zip(o.site, o.zip, int(os.environ.get("SOURCE_DATE_EPOCH", "0")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
