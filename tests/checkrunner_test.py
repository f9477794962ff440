#!/usr/bin/env python3
"""The runner every app-level test shares (xsession.run), on checks that only log what they do:
which checks run, in which order, with which set-ups, and what is reported."""

import contextlib
import io
import os
import sys
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import Check, Failure, Group, run  # noqa: E402


class Plan:
    """Two groups, as the tests have them: one whose set-up is made anew after a failure
    (a program), inside one shared set-up (a session); and one of steps in sequence."""

    def __init__(self, failing=()):
        self.log, self.failing = [], set(failing)

    @contextlib.contextmanager
    def setup(self, name, *_):
        self.log.append(f"+{name}")
        try:
            yield name
        finally:
            self.log.append(f"-{name}")

    def check(self, program, *context_and_name):
        *context, name = context_and_name
        self.log.append(f"{name} in {'/'.join(context)} of {program}")
        if name in self.failing:
            raise Failure(f"{name} failed")

    def checks(self):
        return [
            Group(lambda *c: self.setup("session", *c), [
                Group(lambda *c: self.setup("program", *c),
                      [Check(name, self.check, name) for name in ("a1", "a2", "a3")], anew=True),
            ]),
            Group(lambda *c: self.setup("orca", *c),
                  [Check(name, self.check, name) for name in ("s1", "s2", "s3")], sequential=True),
        ]

    def run(self, *argv):
        out = io.StringIO()
        with mock.patch.object(sys, "argv", ["plan_test.py", "PROG", *argv]), \
                contextlib.redirect_stdout(out):
            status = run(self.checks())
        return status, out.getvalue().splitlines(), self.log


class RunnerTest(unittest.TestCase):
    # A runner that skipped or repeated a check would pass a run that should fail.
    def test_all_checks_run_once_in_order_each_set_up_around_its_own(self):
        status, out, log = Plan().run()
        self.assertEqual(status, 0)
        self.assertEqual(out, [f"ok   {n}" for n in ("a1", "a2", "a3", "s1", "s2", "s3")] +
                         ["6 passed, 0 failed"])
        self.assertEqual(log, ["+session", "+program", "a1 in session/program of PROG",
                               "a2 in session/program of PROG", "a3 in session/program of PROG",
                               "-program", "-session", "+orca", "s1 in orca of PROG",
                               "s2 in orca of PROG", "s3 in orca of PROG", "-orca"])

    # After a failure the next check gets a fresh program, in the same session.
    def test_a_failure_makes_the_set_up_anew_for_the_next_check(self):
        status, out, log = Plan(failing={"a1"}).run("-k", "^a")
        self.assertEqual(status, 1)
        self.assertEqual(out, ["FAIL a1: a1 failed", "ok   a2", "ok   a3", "2 passed, 1 failed"])
        self.assertEqual(log[:5], ["+session", "+program", "a1 in session/program of PROG",
                                   "-program", "+program"])

    # Chosen checks run alone, and no set-up starts for a group none of them is in; a step
    # chosen alone runs after the steps before it, which count for nothing.
    def test_choosing_checks(self):
        for argv, ran, reported, status in [
            (["a2"], ["a2"], ["ok   a2", "1 passed, 0 failed"], 0),
            (["-k", "3"], ["a3", "s1", "s2", "s3"], ["ok   a3", "ok   s3", "2 passed, 0 failed"],
             0),
            (["s2", "a1"], ["a1", "s1", "s2"], ["ok   a1", "ok   s2", "2 passed, 0 failed"], 0),
        ]:
            with self.subTest(argv=argv):
                got_status, out, log = Plan().run(*argv)
                self.assertEqual([line.split()[0] for line in log if " in " in line], ran)
                self.assertEqual((out, got_status), (reported, status))
        status, out, log = Plan().run("s1")
        self.assertNotIn("+session", log)
        # A step before the chosen one that fails is a note, not the chosen step's failure.
        status, out, _ = Plan(failing={"s1"}).run("s2")
        self.assertEqual(out, ["note: s1 (run before the checks chosen) failed: s1 failed",
                               "ok   s2", "1 passed, 0 failed"])

    # A typo must not pass as a run of nothing: it is refused with the list.
    def test_a_name_or_pattern_that_chooses_nothing_is_refused_with_the_list(self):
        for argv in (["a4"], ["-k", "zzz"], ["-k", "("]):
            err = io.StringIO()
            with self.subTest(argv=argv), contextlib.redirect_stderr(err):
                with self.assertRaises(SystemExit) as refused:
                    Plan().run(*argv)
                self.assertEqual(refused.exception.code, 2)
                self.assertIn("the checks are:\n  a1\n  a2\n  a3\n  s1", err.getvalue())

    def test_list_needs_no_arguments(self):
        out = io.StringIO()
        with mock.patch.object(sys, "argv", ["plan_test.py", "--list"]), \
                contextlib.redirect_stdout(out):
            self.assertEqual(run(Plan().checks()), 0)
        self.assertEqual(out.getvalue().split(), ["a1", "a2", "a3", "s1", "s2", "s3"])


if __name__ == "__main__":
    unittest.main()
