#!/usr/bin/env python3
"""Each folder of the product includes only from its own layer and those below it, and the
core and what it builds on (the number type, the award rule, the conversions) and the
WebAssembly exports include no Qt at all. The developer's guide's map of the tree gives the
layers in this order and names every folder of the tree, and nothing else. Fails with the
offending include's file and line, or with what the map lacks or has too many."""

import pathlib
import re
import sys

GUIDE = "CONTRIBUTING.md"
# Lowest first, as the guide's map of the tree gives them.
LAYERS = ["number", "rules", "conversions", "core", "web", "os", "controls", "accessibility",
          "application", "window", "sheet", "app"]
# The standard library only: what the web page's WebAssembly is compiled from.
WITHOUT_QT = {"number", "rules", "conversions", "core", "web"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
# An item of the map: "- `folder/`, on ...: what it holds".
MAP_ITEM = re.compile(r"^- `([^`/]+)/`")


def map_faults(root):
    """What the map of the tree (its section in the guide) says against the layers and the
    folders that are there: build folders and hidden ones but CI's aside."""
    section = (root / GUIDE).read_text(encoding="utf-8").split("\n## The tree\n", 1)
    if len(section) < 2:
        return [f'{GUIDE} has no section "## The tree"']
    mapped = [match.group(1) for line in section[1].split("\n## ", 1)[0].splitlines()
              if (match := MAP_ITEM.match(line))]
    folders = {path.name for path in root.iterdir() if path.is_dir() and not
               path.name.startswith("build") and (path.name == ".ci" or path.name[0] != ".")}
    faults = []
    layers = [name for name in mapped if name in LAYERS]
    if layers != LAYERS:
        faults.append(f"{GUIDE}'s map gives the layers as {layers}, not {LAYERS}")
    for name in sorted(folders - set(mapped)):
        faults.append(f"{GUIDE}'s map of the tree has no item for {name}/")
    for name in sorted(set(mapped) - folders):
        faults.append(f"{GUIDE}'s map of the tree names {name}/, which is not there")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = map_faults(root)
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
    print("PASS every include from its own layer or below, as the map says" if not faults else
          f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
