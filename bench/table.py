#!/usr/bin/env python3
"""Turns one hyperfine JSON export of bench/run.sh into a Markdown table of
times and ratios, and checks the ratios against the goals; with --summary,
many exports into one line each.

Ratios are taken between medians of the same run: the machine may be busy
with other work, and a median shrugs off a few disturbed runs."""
import json
import statistics
import sys

PEERS = ("grep -E", "sed -nE", "rg -r")


def load(path):
    with open(path) as f:
        results = {r["command"]: r for r in json.load(f)["results"]}
    return results, lambda name: statistics.median(results[name]["times"])


def summary(paths):
    print("| log | dd bs=10000 | dd, then the statements written | extract none | extract lines | window "
          "| grep -E | sed -nE | rg -r | none ÷ dd | fastest peer ÷ none | window ÷ lines |")
    print("|---|" + "---:|" * 12)
    for path in paths:
        results, median = load(path)
        name = path.rsplit("/", 1)[-1].removesuffix(".json")
        window = median("window (offscreen)") if "window (offscreen)" in results else None
        cells = [median(n) * 1000 for n in ("dd bs=10000", "dd bs=10000, then the statements written",
                                            "extract --progress none", "extract --progress lines")]
        cells.append(window * 1000 if window else None)
        cells += [median(n) * 1000 for n in PEERS]
        none, lines = median("extract --progress none"), median("extract --progress lines")
        ratios = [none / median("dd bs=10000"), min(median(n) for n in PEERS) / none,
                  window / lines if window else None]
        print(f"| {name} | " + " | ".join("–" if c is None else f"{c:.0f}" for c in cells) + " | "
              + " | ".join("–" if r is None else f"{r:.2f}" for r in ratios) + " |")
    print("\nTimes are medians in ms.\n")


def main():
    if sys.argv[1] == "--summary":
        summary(sys.argv[2:])
        return
    path, title = sys.argv[1], sys.argv[2]
    results, median = load(path)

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
