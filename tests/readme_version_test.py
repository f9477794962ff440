#!/usr/bin/env python3
"""Every version the README writes is the project's own (CMake's PROJECT_VERSION), so the
package names a reader copies from it stay those the build makes.

Usage: readme_version_test.py README VERSION. Fails with each stale version's line."""

import re
import sys

# Our files' names (wyrmtally_1.0.1.2_amd64.deb, wyrmtally-1.0.1.2-win64.zip), and the
# program's name or the word "version" before a number ("Wyrmtally 1.0.1.2", "version 1.0");
# the tools' versions (Qt 6.8, Wine 10) and addresses (127.0.0.1) are not ours.
VERSION = re.compile(r"\b(?:wyrmtally[-_ ]|version )v?(\d+(?:\.\d+)+)", re.IGNORECASE)


def main():
    readme, version = sys.argv[1], sys.argv[2]
    found = 0
    faults = []
    with open(readme, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            for match in VERSION.finditer(line):
                found += 1
                written = match.group(1)
                if written != version:
                    faults.append(f"{readme}:{number}: {match.group(0)!r} writes {written}, "
                                  f"the project's version is {version}")
    for fault in faults:
        print(f"FAIL {fault}")
    if not found:
        print(f"FAIL {readme} names no version: the pattern no longer matches its file names")
        return 1
    print(f"PASS the README's {found} versions are {version}" if not faults else
          f"{len(faults)} of the README's {found} versions are stale")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
