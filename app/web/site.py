#!/usr/bin/env python3
"""Writes the site folder and its zip: the page, the program's .js and .wasm, the icons, the
web app manifest, the service worker that keeps every file, the notices and the source.

Usage: site.py --program PATH --pages DIR --icons DIR --license FILE --qt-source DIR
               --qt-version V --source-archive FILE --version V --commit C
               --site DIR --zip FILE

PATH is the program without its suffix (PATH.js, PATH.wasm). Two runs on the same inputs give
the same bytes: the zip's entries are sorted and carry the last commit's time
(SOURCE_DATE_EPOCH), and nothing of the build machine is written.
"""

import argparse
import hashlib
import os
import shutil
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webnotices import write_notices  # noqa: E402

# The page's own files, written from their templates with the version and the commit.
TEMPLATES = ["index.html.in", "manifest.webmanifest.in", "service-worker.js.in"]
STATIC = ["page.js", "page.css"]
APP_ICONS = {"icons/wyrmtally-16.png": "hicolor/16x16/apps/wyrmtally.png",
             "icons/wyrmtally-32.png": "hicolor/32x32/apps/wyrmtally.png",
             "icons/wyrmtally.svg": "hicolor/scalable/apps/wyrmtally.svg"}
WEB_ICONS = ["icons/wyrmtally-192.png", "icons/wyrmtally-512.png"]
SOURCE_NAME = "wyrmtally-source.tar.gz"


def fill(text, values):
    for key, value in values.items():
        text = text.replace(f"@{key}@", value)
    return text


def digest(site, names):
    sha = hashlib.sha256()
    for name in names:
        with open(os.path.join(site, name), "rb") as f:
            sha.update(name.encode() + b"\0" + hashlib.sha256(f.read()).digest())
    return sha.hexdigest()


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
    for option in ("program", "pages", "icons", "license", "qt-source", "qt-version",
                   "version", "commit", "site", "zip"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--source-archive", default="")
    o = parser.parse_args()

    if os.path.isdir(o.site):
        shutil.rmtree(o.site)
    os.makedirs(os.path.join(o.site, "icons"))
    for suffix in (".js", ".wasm"):
        shutil.copyfile(o.program + suffix, os.path.join(o.site, "wyrmtally" + suffix))
    for name in STATIC:
        shutil.copyfile(os.path.join(o.pages, name), os.path.join(o.site, name))
    for name, source in APP_ICONS.items():
        shutil.copyfile(os.path.join(o.icons, source), os.path.join(o.site, name))
    for name in WEB_ICONS:
        shutil.copyfile(os.path.join(o.pages, name), os.path.join(o.site, name))
    have_source = bool(o.source_archive) and os.path.isfile(o.source_archive)
    if have_source:
        shutil.copyfile(o.source_archive, os.path.join(o.site, SOURCE_NAME))
    try:
        write_notices(os.path.join(o.site, "notices.txt"), o.license, o.qt_source, o.qt_version,
                      SOURCE_NAME if have_source else None, o.commit)
    except LookupError as missing:
        print(f"site.py: {missing}", file=sys.stderr)
        return 1

    values = {"VERSION": o.version, "COMMIT": o.commit}
    for template in TEMPLATES:
        name = template[:-3]
        if name == "service-worker.js":
            continue
        with open(os.path.join(o.pages, template), encoding="utf-8") as f:
            text = fill(f.read(), values)
        with open(os.path.join(o.site, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    # The service worker keeps the page's files, and its cache is named by the version, the
    # commit and what the files hold, so that any new build replaces the cached one.
    # The source archive is a download, not part of the page: fetched when asked for, not on
    # every first visit.
    kept = sorted(os.path.relpath(os.path.join(folder, f), o.site).replace(os.sep, "/")
                  for folder, _, files in os.walk(o.site) for f in files if f != SOURCE_NAME)
    values["CACHE"] = f"wyrmtally-{o.version}-{o.commit}-{digest(o.site, kept)[:12]}"
    values["FILES"] = ",\n".join(f'    "./{name}"' for name in ["", *kept])
    with open(os.path.join(o.pages, "service-worker.js.in"), encoding="utf-8") as f:
        text = fill(f.read(), values)
    with open(os.path.join(o.site, "service-worker.js"), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)

    write_zip(o.site, o.zip, int(os.environ.get("SOURCE_DATE_EPOCH", "0")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
