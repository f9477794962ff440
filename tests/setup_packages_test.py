#!/usr/bin/env python3
"""The README's list of the Debian packages the commands install is scripts/packages.sh's:
each group's reason is a row of the table, with the same packages, and no row names a group
that is not there. Fails with the reason and the packages that differ."""

import pathlib
import re
import subprocess
import sys

# weston's development files carry its version in their name, one per Debian release.
WESTON_DEV = re.compile(r"^libweston-\d+-dev$")


def packages(text):
    names = re.sub(r"\([^)]*\)", " ", text).split()
    return {"libweston-N-dev" if WESTON_DEV.match(name) else name for name in names}


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    listing = subprocess.run(
        ["bash", "-c", '. scripts/packages.sh && for group in "${package_groups[@]}"; do '
         'why="${group}_WHY" list="${group}_PACKAGES"; echo "${!why}|${!list}"; done'],
        cwd=root, capture_output=True, text=True, check=True).stdout
    groups = dict(line.split("|", 1) for line in listing.splitlines())
    # The table whose heading names the packages, up to its last row.
    rows, within = {}, False
    for line in (root / "README.md").read_text(encoding="utf-8").splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if cells[:2] == ["what for", "Debian packages"]:
            within = True
        elif within and not line.startswith("|"):
            break
        elif within and not cells[0].startswith("---"):
            rows[cells[0]] = cells[1]
    faults = []
    for why, listed in groups.items():
        if why not in rows:
            faults.append(f'no row "{why}" in the README, for {listed}')
            continue
        script, readme = packages(listed), packages(rows[why])
        if script != readme:
            faults.append(f'"{why}": only in scripts/packages.sh: {sorted(script - readme)}; '
                          f"only in the README: {sorted(readme - script)}")
    for why in rows:
        if why not in groups:
            faults.append(f'the README\'s row "{why}" is no group of scripts/packages.sh')
    for fault in faults:
        print(f"FAIL {fault}")
    print(f"PASS the README lists the {len(groups)} groups of packages" if not faults else
          f"{len(faults)} differences")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
