#!/usr/bin/env python3
"""Each folder of the product includes only from its own layer and those below it, and the
core and what it builds on (the number type, the award rule, the conversions) and the
WebAssembly exports include no Qt at all. Fails with the offending include's file and line."""

import pathlib
import re
import sys

# Lowest first, as the README's map of the tree gives them.
LAYERS = ["number", "rules", "conversions", "core", "web", "os", "controls", "accessibility",
          "application", "window", "sheet", "app"]
# The standard library only: what the web page's WebAssembly is compiled from.
WITHOUT_QT = {"number", "rules", "conversions", "core", "web"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = []
    for rank, layer in enumerate(LAYERS):
        for path in sorted((root / layer).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".in") and path.name != "unit1.ui":
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                match = INCLUDE.match(line) or re.match(r"\s*<header>([^<]+)</header>", line)
                if not match:
                    continue
                target = match.group(1)
                top = target.split("/", 1)[0]
                where = f"{path.relative_to(root)}:{number}: {target}"
                if top in LAYERS and LAYERS.index(top) > rank:
                    faults.append(f"{where} is from a higher layer ({top}/)")
                if layer in WITHOUT_QT and target.lower().startswith("q"):
                    faults.append(f"{where}: {layer}/ uses no Qt")
    for fault in faults:
        print(f"FAIL {fault}")
    print("PASS every include from its own layer or below" if not faults else
          f"{len(faults)} includes from above")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
