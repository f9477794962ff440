#!/usr/bin/env python3
"""The commands the README and the developer's guide give run as written: a file of the tree
they start by its path is executable and has a shebang, and one they start with a plain
`python3` (whichever is first on PATH) does not ask for Debian's own /usr/bin/python3, whose
modules (Selenium, AT-SPI, GTK) another Python lacks. And every file of the tree with a
shebang is executable. Fails with the document, the command and the file."""

import os
import pathlib
import re
import sys

DOCUMENTS = ["README.md", "CONTRIBUTING.md"]
# Words that start a command, and the words before a command that leave it a command.
SEPARATORS = {"&&", "||", ";", "|", "--", "(", "then", "do"}
PREFIXES = {"sudo", "env", "exec", "xvfb-run", "time", "nice"}
ASSIGNMENT = re.compile(r"^[A-Z_][A-Z0-9_]*=")
INTERPRETERS = {"python3", "/usr/bin/python3", "node", "bash", "sh"}
SPAN = re.compile(r"`([^`]+)`")
# Folders no check looks in: what builds and installs put there.
SKIPPED = re.compile(r"^(build.*|node_modules|\..+)$")


def shebang(path):
    try:
        with open(path, "rb") as file:
            first = file.readline()
    except OSError:
        return None
    return first[2:].decode("utf-8", "replace").strip() if first.startswith(b"#!") else None


def commands(text):
    """Each command written: the code spans (also wrapped over lines) and the lines of the
    indented code blocks, each with whether it stands alone as a command."""
    for line in text.splitlines():
        if line.startswith("    ") and line.strip():
            yield line.strip(), True
    prose = "\n".join(line for line in text.splitlines() if not line.startswith("    "))
    for match in SPAN.finditer(prose):
        yield " ".join(match.group(1).split()), False


def in_tree(root, word):
    """Whether the word is a file of the tree's own, not one a build made."""
    top = word.split("/", 1)[0]
    return (top == ".ci" or not SKIPPED.match(top)) and (root / word).is_file()


def started_files(command, in_block, root):
    """(interpreter or None, path) for each file of the tree the command starts. A code span
    naming a file and nothing more mentions it rather than runs it."""
    words = [word.lstrip("(").rstrip(")") or "(" for word in command.split()]
    if not in_block and len(words) < 2:
        return
    start = True
    for index, word in enumerate(words):
        if word in SEPARATORS or word.startswith("#"):
            start = word in SEPARATORS
            continue
        if not start:
            continue
        if word in PREFIXES or ASSIGNMENT.match(word):
            continue
        if word in INTERPRETERS:
            following = words[index + 1] if index + 1 < len(words) else ""
            if in_tree(root, following):
                yield word, following
        elif "/" in word and in_tree(root, word):
            yield None, word
        start = False


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = []
    for document in DOCUMENTS:
        for command, in_block in commands((root / document).read_text(encoding="utf-8")):
            for interpreter, name in started_files(command, in_block, root):
                path = root / name
                where = f"{document}: `{command}`"
                line = shebang(path)
                if interpreter is None and not (line and os.access(path, os.X_OK)):
                    faults.append(f"{where}: {name} is not executable with a shebang")
                elif interpreter == "python3" and line == "/usr/bin/python3":
                    faults.append(f"{where}: the python3 on PATH runs {name}, which asks for "
                                  "/usr/bin/python3 (Debian's, with its modules)")
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(name for name in subfolders if not SKIPPED.match(name) or
                               name == ".ci")
        for name in sorted(files):
            path = pathlib.Path(folder, name)
            if shebang(path) and not os.access(path, os.X_OK):
                faults.append(f"{path.relative_to(root)} has a shebang but is not executable")
    for fault in faults:
        print(f"FAIL {fault}")
    print("PASS the documents' commands run as written" if not faults else
          f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
