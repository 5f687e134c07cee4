#!/usr/bin/env python3
"""Turns one hyperfine JSON export of bench/run.sh into a Markdown table of
times and ratios, and checks the ratios against the goals.

Ratios are taken between medians of the same run: the machine may be busy
with other work, and a median shrugs off a few disturbed runs."""
import json
import statistics
import sys

PEERS = ("grep -E", "sed -nE", "rg -r")


def main():
    path, title = sys.argv[1], sys.argv[2]
    with open(path) as f:
        results = {r["command"]: r for r in json.load(f)["results"]}

    def median(name):
        return statistics.median(results[name]["times"])

    dd = median("dd bs=10000")
    none = median("extract --progress none")
    print(f"### {title}\n")
    print("| command | median ms | mean ± σ ms | user + sys ms | × dd bs=10000 | × extract none |")
    print("|---|---:|---:|---:|---:|---:|")
    for name, r in results.items():
        m = median(name)
        print(f"| {name} | {m * 1000:.0f} | {r['mean'] * 1000:.0f} ± {r['stddev'] * 1000:.0f} "
              f"| {(r['user'] + r['system']) * 1000:.0f} | {m / dd:.2f} | {m / none:.2f} |")
    print()

    goals = []
    floor = median("dd bs=10000, then the statements written")
    goals.append(("extract --progress none ÷ (dd bs=10000, then the statements written)", none / floor,
                  "a floor: the same reading and writing, no scan", True))
    goals.append(("extract --progress none ÷ dd bs=10000", none / dd, "≤ 1.3", none / dd <= 1.3))
    fastest = min(PEERS, key=median)
    goals.append((f"fastest peer ({fastest}) ÷ extract --progress none", median(fastest) / none, "≥ 3",
                  median(fastest) / none >= 3))
    if "window (offscreen)" in results:
        ratio = median("window (offscreen)") / median("extract --progress lines")
        goals.append(("window ÷ extract --progress lines", ratio, "≤ 2", ratio <= 2))
    for name, value, goal, met in goals:
        verdict = goal if goal.startswith("a floor") else f"goal {goal}: {'met' if met else 'NOT met'}"
        print(f"- {name}: **{value:.2f}** ({verdict})")
    print()


if __name__ == "__main__":
    main()
