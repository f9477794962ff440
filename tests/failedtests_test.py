#!/usr/bin/env python3
"""scripts/failed-tests.py reads this machine's ctest right: after a real run of a small
project (a test that passes, one that fails with output, one cut off by its time limit, and
one not run because its fixture failed), it repeats each failure's output and command, names
the test not run, and leaves out what passed. Fails with what it printed."""

import pathlib
import subprocess
import sys
import tempfile

PROJECT = """cmake_minimum_required(VERSION 3.22)
project(failures NONE)
enable_testing()
add_test(NAME passes COMMAND sh -c "echo all well")
add_test(NAME fails COMMAND sh -c "echo expected 3000, found 2999; exit 1")
add_test(NAME stalls COMMAND sh -c "echo waiting; sleep 30")
set_tests_properties(stalls PROPERTIES TIMEOUT 1)
add_test(NAME setup COMMAND sh -c "echo no build; exit 1")
set_tests_properties(setup PROPERTIES FIXTURES_SETUP built)
add_test(NAME needs_setup COMMAND sh -c "echo ran anyway")
set_tests_properties(needs_setup PROPERTIES FIXTURES_REQUIRED built)
"""


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    with tempfile.TemporaryDirectory() as work:
        source, build = pathlib.Path(work, "source"), pathlib.Path(work, "build")
        source.mkdir()
        (source / "CMakeLists.txt").write_text(PROJECT)
        subprocess.run(["cmake", "-G", "Ninja", "-S", source, "-B", build], check=True, capture_output=True)
        ran = subprocess.run(["ctest", "--test-dir", build], capture_output=True)
        printed = subprocess.run([root / "scripts" / "failed-tests.py", build],
                                 capture_output=True, text=True).stdout
    expected = ["-- fails: ", "expected 3000, found 2999", "echo expected 3000",
                "-- stalls: ", "waiting", "-- setup: ", "no build",
                "not run, since a test they need failed: needs_setup"]
    faults = [f"the run did not fail (status {ran.returncode})"] if ran.returncode == 0 else []
    faults += [f"no {text!r}" for text in expected if text not in printed]
    faults += [f"{text!r}, which passed or did not run" for text in ("all well", "ran anyway")
               if text in printed]
    for fault in faults:
        print(f"FAIL {fault}")
    if faults:
        print(f"failed-tests.py printed:\n{printed}")
    print("PASS each failure repeated with its output" if not faults else
          f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
