#!/usr/bin/env python3
"""Each entry script answers --help and -h with its own usage and status 0, and refuses an
argument it does not take with its own name and status 2, before it installs or builds
anything: apt-get, sudo, dpkg-query and the build tools are stand-ins here that fail and
leave a mark. Fails with the script, the arguments and what it did."""

import os
import pathlib
import subprocess
import sys
import tempfile

SCRIPTS = ["./run.sh", "./test.sh", "./package.sh", "./web.sh", "./windows.sh", "./.ci/run"]
# Arguments no script takes; each script's own wrong ones follow.
REFUSED = [["--bogus"], ["bogus"], [""]]
OWN_REFUSED = {
    "./run.sh": [["test"], ["--"]],  # the program takes no arguments
    "./test.sh": [["arm64", "armhf"], ["i386"]],
    "./package.sh": [["arm64", "extra"]],
    "./web.sh": [["serve", "extra"]],
    "./windows.sh": [["test", "extra"]],
    "./.ci/run": [["--list", "extra"], ["plain", "--nothing"]],
}
TOOLS = ["apt-get", "sudo", "dpkg-query", "cmake", "ctest", "cpack", "ninja", "debootstrap"]


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    faults = []
    with tempfile.TemporaryDirectory() as work:
        mark = pathlib.Path(work, "used")
        for tool in TOOLS:
            stub = pathlib.Path(work, tool)
            stub.write_text(f'#!/bin/sh\necho "{tool} $*" >>"{mark}"\nexit 97\n')
            stub.chmod(0o755)
        env = dict(os.environ, PATH=f"{work}:{os.environ['PATH']}")

        def check(script, arguments, status, stream_start, stream):
            result = subprocess.run([script, *arguments], cwd=root, env=env, text=True,
                                    stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
            text = getattr(result, stream)
            what = f"{script} {' '.join(arguments)}"
            if result.returncode != status:
                faults.append(f"{what}: status {result.returncode}, not {status}")
            if not text.startswith(stream_start):
                faults.append(f"{what}: {stream} does not start with {stream_start!r}:\n{text}")
            if mark.exists():
                faults.append(f"{what} ran {mark.read_text()!r}")
                mark.unlink()

        for script in SCRIPTS:
            for asked in ("--help", "-h"):
                check(script, [asked], 0, f"usage: {script}", "stdout")
            for arguments in REFUSED + OWN_REFUSED[script]:
                check(script, arguments, 2, f"{script}: ", "stderr")
    for fault in faults:
        print(f"FAIL {fault}")
    print("PASS every entry script's usage and refusals" if not faults else
          f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
