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


class Rounds(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        # Round two is slower for both, as when a neighbour loads the machine.
        self.files = [
            self.write("r1.json", [result("cat", [0.10, 0.10, 0.10], 0.0, 0.10),
                                   result("dd bs=10000", [0.12], 0.0, 0.12),
                                   result("dd bs=10000, then the statements written", [0.15], 0.0, 0.15),
                                   result(table.NONE, [0.20, 0.20, 0.20], 0.10, 0.10)]),
            self.write("r2.json", [result("cat", [0.15], 0.0, 0.14),
                                   result(table.NONE, [0.30], 0.16, 0.14)]),
        ]

    def write(self, name, results):
        path = os.path.join(self.dir.name, name)
        with open(path, "w") as f:
            json.dump({"results": results}, f)
        return path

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
        self.assertIn(f"- {table.NONE} ÷ cat: **2.00**, by processor time 2.05 (goal ≤ 1.9", out)
        self.assertIn("NOT met", out)


if __name__ == "__main__":
    unittest.main()
