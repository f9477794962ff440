#!/usr/bin/env python3
"""The developer's guide's list of the Debian packages the commands install is
scripts/packages.sh's: each group's reason is an item of the list, with the same packages, and
no item names a group that is not there. Fails with the reason and the packages that differ."""

import pathlib
import re
import subprocess
import sys

GUIDE = "CONTRIBUTING.md"
# weston's development files carry its version in their name, one per Debian release.
WESTON_DEV = re.compile(r"^libweston-\d+-dev$")
# "- **WHY**, by COMMANDS: PACKAGES", wrapped onto indented lines.
ITEM = re.compile(r"^- \*\*(.+?)\*\*, by (.+?): (.+)$", re.DOTALL)


def packages(text):
    names = re.sub(r"\([^)]*\)", " ", text).split()
    return {"libweston-N-dev" if WESTON_DEV.match(name) else name for name in names}


def listed_items(text):
    """The items of the list that follows the line naming scripts/packages.sh, by reason."""
    items, within = [], False
    for line in text.splitlines():
        if not within:
            within = line.startswith("What the commands install")
        elif line.startswith("- "):
            items.append(line)
        elif line.startswith("  ") and items:
            items[-1] += " " + line.strip()
        elif items:
            break
    rows = {}
    for item in items:
        match = ITEM.match(item)
        if match:
            rows[match.group(1)] = match.group(3)
        else:
            rows[item] = ""
    return rows


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    listing = subprocess.run(
        ["bash", "-c", '. scripts/packages.sh && for group in "${package_groups[@]}"; do '
         'why="${group}_WHY" list="${group}_PACKAGES"; echo "${!why}|${!list}"; done'],
        cwd=root, capture_output=True, text=True, check=True).stdout
    groups = dict(line.split("|", 1) for line in listing.splitlines())
    rows = listed_items((root / GUIDE).read_text(encoding="utf-8"))
    faults = []
    for why, listed in groups.items():
        if why not in rows:
            faults.append(f'no item "{why}" in {GUIDE}, for {listed}')
            continue
        script, guide = packages(listed), packages(rows[why])
        if script != guide:
            faults.append(f'"{why}": only in scripts/packages.sh: {sorted(script - guide)}; '
                          f"only in {GUIDE}: {sorted(guide - script)}")
    for why in rows:
        if why not in groups:
            faults.append(f'{GUIDE}\'s item "{why}" is no group of scripts/packages.sh '
                          '(an item reads "- **WHY**, by COMMANDS: PACKAGES")')
    for fault in faults:
        print(f"FAIL {fault}")
    print(f"PASS {GUIDE} lists the {len(groups)} groups of packages" if not faults else
          f"{len(faults)} differences")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
