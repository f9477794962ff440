#!/usr/bin/env python3
"""Every version the README and the developer's guide write is the project's own (CMake's
PROJECT_VERSION), so the package names a reader copies from them stay those the build makes.

Usage: readme_version_test.py VERSION FILE... Fails with each stale version's line."""

import re
import sys

# Our files' names (wyrmtally_1.0.1.2_amd64.deb, wyrmtally-1.0.1.2-win64.zip), and the
# program's name or the word "version" before a number ("Wyrmtally 1.0.1.2", "version 1.0");
# the tools' versions (Qt 6.8, Wine 10) and addresses (127.0.0.1) are not ours.
VERSION = re.compile(r"\b(?:wyrmtally[-_ ]|version )v?(\d+(?:\.\d+)+)", re.IGNORECASE)


def main():
    version, documents = sys.argv[1], sys.argv[2:]
    found = 0
    faults = []
    for document in documents:
        in_document = 0
        with open(document, encoding="utf-8") as text:
            for number, line in enumerate(text, 1):
                for match in VERSION.finditer(line):
                    in_document += 1
                    written = match.group(1)
                    if written != version:
                        faults.append(f"{document}:{number}: {match.group(0)!r} writes "
                                      f"{written}, the project's version is {version}")
        if not in_document:
            faults.append(f"{document} names no version: the pattern no longer matches its "
                          "file names")
        found += in_document
    for fault in faults:
        print(f"FAIL {fault}")
    print(f"PASS the {found} versions written are {version}" if not faults else
          f"{len(faults)} faults among the {found} versions written")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
