#!/usr/bin/env python3
"""table.py: rows timed in several rounds are one row over all their runs,
and the ratios and goals come from those rows."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import table  # noqa: E402


def result(command, times, user, system):
    return {"command": command, "mean": sum(times) / len(times), "stddev": 0, "median": 0, "user": user,
            "system": system, "min": min(times), "max": max(times), "times": times,
            "exit_codes": [0] * len(times)}


class TableCase(unittest.TestCase):
    """A folder of its own for the exports of each test."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name, results):
        path = os.path.join(self.dir.name, name)
        with open(path, "w") as f:
            json.dump({"results": results}, f)
        return path


class Rounds(TableCase):
    def setUp(self):
        super().setUp()
        # Round two is slower for both, as when a neighbour loads the machine.
        self.files = [
            self.write("r1.json", [result("cat", [0.10, 0.10, 0.10], 0.0, 0.10),
                                   result("dd bs=10000", [0.12], 0.0, 0.12),
                                   result("dd bs=10000, then the statements written", [0.15], 0.0, 0.15),
                                   result(table.NONE, [0.20, 0.20, 0.20], 0.10, 0.10)]),
            self.write("r2.json", [result("cat", [0.15], 0.0, 0.14),
                                   result(table.NONE, [0.30], 0.16, 0.14)]),
        ]

    def test_rounds_are_one_row(self):
        results, median = table.load(self.files)
        self.assertEqual(list(results), ["cat", "dd bs=10000", "dd bs=10000, then the statements written", table.NONE])
        self.assertEqual(len(results["dd bs=10000"]["times"]), 1)
        self.assertEqual(results["cat"]["times"], [0.10, 0.10, 0.10, 0.15])
        self.assertAlmostEqual(results["cat"]["mean"], 0.1125)
        self.assertAlmostEqual(median("cat"), 0.10)
        # Means per run, weighted by the runs of each round.
        self.assertAlmostEqual(results[table.NONE]["user"], (0.10 * 3 + 0.16) / 4)
        self.assertAlmostEqual(table.cpu(results, table.NONE), (0.20 * 3 + 0.30) / 4)

    def test_the_table_judges_the_merged_rows(self):
        out = subprocess.run([sys.executable, os.path.join(HERE, "table.py"), "1g-8-lf (test)", *self.files],
                             capture_output=True, text=True, check=True).stdout
        self.assertIn("| cat | 100 | 112 ± 25 | 110 | 4 |", out)
        # Medians 0.20 / 0.10; processor times 0.225 / 0.11: over the goal of 1.9.
        self.assertIn(f"- {table.NONE} ÷ cat: **2.00**, by processor time 2.05, by the means 2.05 (goal ≤ 1.9", out)
        self.assertIn("NOT met", out)


class RunsNoted(TableCase):
    """Each run's processor time, noted beside the rounds: the goals are
    judged by their median, each round's warm-up run left out."""

    def setUp(self):
        super().setUp()
        # The third run of round one was slowed to three times the others.
        self.files = [
            self.write("1g-8-lf.r1.json", [result("cat", [0.10, 0.10, 0.10], 0.0, 0.10),
                                           result("dd bs=10000", [0.12], 0.0, 0.12),
                                           result("dd bs=10000, then the statements written", [0.15], 0.0, 0.15),
                                           result(table.NONE, [0.20, 0.20, 0.40], 0.10, 0.20)]),
            self.write("1g-8-lf.r2.json", [result("cat", [0.10], 0.0, 0.10),
                                           result(table.NONE, [0.20], 0.08, 0.10)]),
        ]
        # In the order hyperfine runs them: per round, each command's warm-up
        # (much slower here, so that counting it would show) and its runs.
        self.noted = [("cat", 0.5), ("cat", 0.10), ("cat", 0.10), ("cat", 0.10),
                      ("dd bs=10000", 0.5), ("dd bs=10000", 0.12),
                      ("dd bs=10000, then the statements written", 0.5),
                      ("dd bs=10000, then the statements written", 0.15),
                      (table.NONE, 0.9), (table.NONE, 0.18), (table.NONE, 0.18), (table.NONE, 0.54),
                      ("cat", 0.5), ("cat", 0.10), (table.NONE, 0.9), (table.NONE, 0.18)]

    def note(self, runs):
        with open(os.path.join(self.dir.name, "1g-8-lf.cpu"), "w") as f:
            f.writelines(f"{name}\t{t / 4:.6f}\t{t * 3 / 4:.6f}\n" for name, t in runs)

    def table(self):
        return subprocess.run([sys.executable, os.path.join(HERE, "table.py"), "1g-8-lf (test)", *self.files],
                              capture_output=True, text=True)

    def test_goals_are_judged_by_the_median_of_the_runs(self):
        self.note(self.noted)
        results, _ = table.load(self.files)
        self.assertEqual(results[table.NONE]["cpu_runs"], [0.18, 0.18, 0.54, 0.18])
        out = self.table()
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertIn(f"| {table.NONE} | 200 | 250 ± 100 | 180 (270) | 4 |", out.stdout)
        # 0.18 / 0.10 by the medians; (0.30 * 3 + 0.18) / 4 / 0.10 by the means.
        self.assertIn(f"- {table.NONE} ÷ cat: **2.00**, by processor time 1.80, by the means 2.70 (goal ≤ 1.9 on "
                      "the 8 % LF log, ≤ 2.4 on the 8 % CR LF log, by processor time: met)", out.stdout)

    def test_runs_noted_that_do_not_match_the_rounds_fail(self):
        for runs in (self.noted[:-1], self.noted + [("cat", 0.10)]):
            self.note(runs)
            out = self.table()
            self.assertNotEqual(out.returncode, 0)
            self.assertIn("1g-8-lf.cpu", out.stderr)


class Cold(TableCase):
    """A cold run is judged against the larger of cat cold and its own warm
    run: a disk faster than the scan leaves it at its warm pace."""

    def run_cold(self, cat_cold, none_cold, none_warm):
        cold = self.write("cold.r1.json", [result("cat, cold", [cat_cold], 0.0, 0.1),
                                           result(table.NONE + ", cold", [none_cold], 0.1, 0.1)])
        warm = self.write("warm.r1.json", [result("cat", [0.1], 0.0, 0.1),
                                           result(table.NONE, [none_warm], 0.1, 0.1)])
        return subprocess.run([sys.executable, os.path.join(HERE, "table.py"), "--cold", cold, "--warm", warm],
                              capture_output=True, text=True, check=True).stdout

    def test_the_larger_of_cat_cold_and_the_warm_run_is_the_limit(self):
        cases = [  # cat cold, ours cold, ours warm, ratio, met
            (0.30, 0.32, 0.20, "1.07", "met"),      # the disk is the limit
            (0.20, 0.31, 0.30, "1.03", "met"),      # the scan is: cat alone would say 1.55
            (0.20, 0.40, 0.30, "1.33", "NOT met"),
        ]
        for cat_cold, none_cold, none_warm, ratio, verdict in cases:
            with self.subTest(cat_cold=cat_cold, none_cold=none_cold, none_warm=none_warm):
                out = self.run_cold(cat_cold, none_cold, none_warm)
                self.assertIn(f"÷ the larger of cat, cold ({cat_cold * 1000:.0f} ms) and {table.NONE} warm "
                              f"({none_warm * 1000:.0f} ms): **{ratio}** (goal ≤ 1.1, by wall clock: {verdict})", out)


class Rows(TableCase):
    """Other ways of doing one job, each row against the one named first,
    a row timed in two rounds counted once."""

    def test_each_row_against_the_first_by_median_and_processor_time(self):
        first = self.write("gz.r1.json", [result("extract LOG.gz", [2.0, 2.2, 2.4], 2.0, 0.2),
                                          result("zgrep -E", [6.0, 6.6, 6.0], 6.0, 0.6)])
        second = self.write("gz.r2.json", [result("extract LOG.gz", [2.2], 2.0, 0.2)])
        out = subprocess.run([sys.executable, os.path.join(HERE, "table.py"), "--rows", "a log", "extract LOG.gz",
                              first, second], capture_output=True, text=True, check=True).stdout
        self.assertIn("| extract LOG.gz | 2200 | 2200 ± 163 | 2200 | 4 | 1.00 | 1.00 |", out)
        self.assertIn("| zgrep -E | 6000 | 6200 ± 346 | 6600 | 3 | 2.73 | 3.00 |", out)


if __name__ == "__main__":
    unittest.main()
