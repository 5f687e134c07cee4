#!/usr/bin/env python3
"""Turns the hyperfine JSON exports of one log from bench/run.sh (the
extractor's rows and the peers' rows) into a Markdown table of times and
ratios, and checks the ratios against the goals; with --summary, many logs
into one line each.

Ratios are taken between medians of the same run of run.sh: the machine may
be busy with other work, and a median shrugs off a few disturbed runs."""
import json
import statistics
import sys

PEERS = ("grep -E", "sed -nE", "rg -r")
NONE = "extract --progress none"
TERMINAL = "extract --progress auto, on a terminal (script)"
WINDOW = "window (offscreen)"


def load(paths):
    results = {}
    for path in paths:
        with open(path) as f:
            results.update({r["command"]: r for r in json.load(f)["results"]})
    return results, lambda name: statistics.median(results[name]["times"])


def cell(value, digits=0):
    return "–" if value is None else f"{value:.{digits}f}"


def summary(groups):
    names = ("cat", "dd bs=10000", "dd bs=10000, then the statements written", NONE,
             "extract --progress lines", TERMINAL, WINDOW) + PEERS
    print("| log | cat | dd bs=10000 | dd, then the statements written | extract none | extract lines "
          "| extract on a terminal | window | grep -E | sed -nE | rg -r "
          "| none ÷ dd | none ÷ cat | terminal ÷ none | window ÷ none | fastest peer ÷ none |")
    print("|---|" + "---:|" * 15)
    for name, paths in groups:
        results, median = load(paths)
        get = lambda n: median(n) if n in results else None
        none = median(NONE)
        cells = [cell(get(n) * 1000 if get(n) else None) for n in names]
        peers = [get(n) for n in PEERS if get(n)]
        ratios = [none / median("dd bs=10000"), none / median("cat"),
                  get(TERMINAL) / none if get(TERMINAL) else None,
                  get(WINDOW) / none if get(WINDOW) else None,
                  min(peers) / none if peers else None]
        print(f"| {name} | " + " | ".join(cells) + " | " + " | ".join(cell(r, 2) for r in ratios) + " |")
    print("\nTimes are medians in ms.\n")


def main():
    if sys.argv[1] == "--summary":
        # name=json[,json...] for each log
        summary([(arg.split("=", 1)[0], arg.split("=", 1)[1].split(",")) for arg in sys.argv[2:]])
        return
    title, paths = sys.argv[1], sys.argv[2:]
    results, median = load(paths)

    dd = median("dd bs=10000")
    none = median(NONE)
    print(f"#### {title}\n")
    print("| command | median ms | mean ± σ ms | user + sys ms | runs | × dd bs=10000 | × extract none |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for name, r in results.items():
        m = median(name)
        print(f"| {name} | {m * 1000:.0f} | {r['mean'] * 1000:.0f} ± {(r['stddev'] or 0) * 1000:.0f} "
              f"| {(r['user'] + r['system']) * 1000:.0f} | {len(r['times'])} | {m / dd:.2f} | {m / none:.2f} |")
    print()

    goals = []
    floor = median("dd bs=10000, then the statements written")
    goals.append((f"{NONE} ÷ (dd bs=10000, then the statements written)", none / floor,
                  "a floor: the same reading and writing, no scan", None))
    goals.append((f"{NONE} ÷ dd bs=10000", none / dd, "≤ 1.0 on the 8 % log", none / dd <= 1.0))
    goals.append((f"{NONE} ÷ cat", none / median("cat"), "≤ 3 on the 8 % log", none / median("cat") <= 3))
    for row in (TERMINAL, WINDOW):
        if row in results:
            goals.append((f"{row} ÷ {NONE}", median(row) / none, "≤ 1.3", median(row) / none <= 1.3))
    peers = [p for p in PEERS if p in results]
    if peers:
        fastest = min(peers, key=median)
        goals.append((f"fastest peer ({fastest}) ÷ {NONE}", median(fastest) / none, "≥ 3 on the 8 % log",
                      median(fastest) / none >= 3))
    for name, value, goal, met in goals:
        verdict = goal if met is None else f"goal {goal}: {'met' if met else 'NOT met'}"
        print(f"- {name}: **{value:.2f}** ({verdict})")
    print()


if __name__ == "__main__":
    main()
