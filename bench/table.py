#!/usr/bin/env python3
"""Turns the hyperfine JSON exports of one log from bench/run.sh (the
extractor's rows and the peers' rows) into a Markdown table of times and
ratios, and checks the ratios against the goals; with --summary, many logs
into one line each.

Ratios are taken between medians of the same run of run.sh: the machine may
be busy with other work, and a median shrugs off a few disturbed runs. Each
ratio is also given by processor time (user + sys), which a machine shared
with other builds disturbs far less than the wall clock: the median of the
runs' own processor times where run.sh noted them (NAME.cpu beside
NAME.rK.json, one line per run, each round's warm-up run first), else
hyperfine's mean."""
import json
import os
import re
import statistics
import sys

PEERS = ("grep -E", "sed -nE", "rg -r")
NONE = "extract --progress none"
LINES = "extract --progress lines"
TERMINAL = "extract --progress auto, on a terminal (script)"
WINDOW = "window (offscreen)"
WINDOW_START = "window (offscreen), an empty log"
TERMINAL_START = "script alone, running true"
BASELINE = "baseline --progress none"


def runs_noted(path):
    """The processor times noted for each command, in the order run."""
    noted = {}
    with open(path) as f:
        for line in f:
            name, user, system = line.rstrip("\n").split("\t")
            noted.setdefault(name, []).append(float(user) + float(system))
    return noted


def load(paths):
    """A command timed in several rounds (files) is one row over all its runs."""
    results = {}
    taken = {}  # per file of noted runs, how many of each command's are used
    for path in paths:
        noted_path = re.sub(r"\.r\d+\.json$", ".cpu", path)
        if noted_path != path and os.path.exists(noted_path) and noted_path not in taken:
            taken[noted_path] = (runs_noted(noted_path), {})
        with open(path) as f:
            for r in json.load(f)["results"]:
                runs = None
                if noted_path in taken:
                    noted, used = taken[noted_path]
                    at = used.get(r["command"], 0)
                    # This round's warm-up run, then its timed runs.
                    runs = noted.get(r["command"], [])[at + 1:at + 1 + len(r["times"])]
                    if len(runs) != len(r["times"]):
                        sys.exit(f"{noted_path}: fewer runs of '{r['command']}' than {path} timed")
                    used[r["command"]] = at + 1 + len(r["times"])
                seen = results.get(r["command"])
                if seen is None:
                    results[r["command"]] = dict(r, cpu_runs=runs)
                    continue
                n, k = len(seen["times"]), len(r["times"])
                for key in ("user", "system"):  # means per run
                    seen[key] = (seen[key] * n + r[key] * k) / (n + k)
                seen["times"] = seen["times"] + r["times"]
                seen["cpu_runs"] = None if seen["cpu_runs"] is None or runs is None else seen["cpu_runs"] + runs
    for noted_path, (noted, used) in taken.items():
        for name, runs in noted.items():
            if len(runs) != used.get(name, 0):
                sys.exit(f"{noted_path}: {len(runs)} runs of '{name}' noted, {used.get(name, 0)} timed")
    for r in results.values():
        r["mean"] = statistics.mean(r["times"])
        r["stddev"] = statistics.stdev(r["times"]) if len(r["times"]) > 1 else 0
    return results, lambda name: statistics.median(results[name]["times"])


def cpu_mean(results, name):
    return results[name]["user"] + results[name]["system"]


def cpu(results, name):
    """The processor time a goal is judged by: the runs' median where noted."""
    runs = results[name].get("cpu_runs")
    return statistics.median(runs) if runs else cpu_mean(results, name)


def processor_cell(results, name):
    """A row's processor time in ms: the median of its runs (and the mean)."""
    mean = cpu_mean(results, name) * 1000
    if not results[name].get("cpu_runs"):
        return f"{mean:.0f}"
    return f"{cpu(results, name) * 1000:.0f} ({mean:.0f})"


def cell(value, digits=0):
    return "–" if value is None else f"{value:.{digits}f}"


def summary(groups):
    names = ("cat", "wc -l", "dd bs=10000", "dd bs=10000, then the statements written", NONE,
             LINES, TERMINAL, WINDOW, BASELINE) + PEERS
    print("| log | cat | wc -l | dd bs=10000 | dd, then the statements written | extract none | extract lines "
          "| extract on a terminal | window | baseline none | grep -E | sed -nE | rg -r "
          "| none ÷ cat | none ÷ wc -l | none ÷ dd | lines ÷ none | terminal ÷ none | window ÷ none "
          "| none ÷ baseline | fastest peer ÷ none |")
    print("|---|" + "---:|" * 20)
    for name, paths in groups:
        results, median = load(paths)
        get = lambda n: median(n) if n in results else None
        none = median(NONE)
        cells = [cell(get(n) * 1000 if get(n) else None) for n in names]
        peers = [get(n) for n in PEERS if get(n)]
        c = lambda n: cpu(results, n) if n in results else None
        pair = lambda a, b: (get(a) / get(b), c(a) / c(b)) if get(a) and get(b) else (None, None)
        ratios = [pair(NONE, "cat"), pair(NONE, "wc -l"), pair(NONE, "dd bs=10000"), pair(LINES, NONE),
                  pair(TERMINAL, NONE), pair(WINDOW, NONE), pair(NONE, BASELINE),
                  (min(peers) / none, min(c(n) for n in PEERS if n in results) / c(NONE)) if peers else (None, None)]
        print(f"| {name} | " + " | ".join(cells) + " | "
              + " | ".join(f"{cell(w, 2)} ({cell(u, 2)})" for w, u in ratios) + " |")
    print("\nTimes are medians in ms; each ratio is of the medians, and in brackets of the processor times"
          " (user + sys; the medians of the runs' own where they were noted, else means).\n")


def cold(paths, warm_paths=()):
    """The cold rows; with the same log's warm rounds, each run of ours
    against the larger of cat cold and its own warm run: a disk faster than
    the scan leaves a single-threaded run at its warm pace, not cat's."""
    results, median = load(paths)
    warm = load(warm_paths)[1] if warm_paths else None
    print("| command | median ms | mean ± σ ms | user + sys ms | runs | × cat, cold | × the larger of cat cold and warm |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    cat = median("cat, cold")
    verdicts = []
    for name, r in results.items():
        limit = None
        warm_name = name[:-len(", cold")]
        if warm and name != "cat, cold":
            try:
                limit = max(cat, warm(warm_name))
            except KeyError:
                limit = None
        print(f"| {name} | {median(name) * 1000:.0f} | {r['mean'] * 1000:.0f} ± {(r['stddev'] or 0) * 1000:.0f} "
              f"| {(r['user'] + r['system']) * 1000:.0f} | {len(r['times'])} | {median(name) / cat:.2f} "
              f"| {cell(median(name) / limit if limit else None, 2)} |")
        if limit:
            met = median(name) / limit <= 1.1
            verdicts.append(f"- {name} ÷ the larger of cat, cold ({cat * 1000:.0f} ms) and {warm_name} warm "
                            f"({warm(warm_name) * 1000:.0f} ms): **{median(name) / limit:.2f}** "
                            f"(goal ≤ 1.1, by wall clock: {'met' if met else 'NOT met'})")
    print("\nBy wall clock: the disk is the limit here, not the processor.\n")
    if verdicts:
        print("\n".join(verdicts) + "\n")


def rows(title, first, paths):
    """Any rows, each against the first: what another way of doing the same
    job costs (the logs compressed, or many logs)."""
    results, median = load(paths)
    base = median(first)
    print(f"#### {title}\n")
    print(f"| command | median ms | mean ± σ ms | user + sys ms | runs | × {first} | × {first}, processor time |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for name, r in results.items():
        print(f"| {name} | {median(name) * 1000:.0f} | {r['mean'] * 1000:.0f} ± {(r['stddev'] or 0) * 1000:.0f} "
              f"| {cpu_mean(results, name) * 1000:.0f} | {len(r['times'])} | {median(name) / base:.2f} "
              f"| {cpu_mean(results, name) / cpu_mean(results, first):.2f} |")
    print()


def main():
    if sys.argv[1] == "--rows":
        # --rows TITLE FIRST JSON...
        rows(sys.argv[2], sys.argv[3], sys.argv[4:])
        return
    if sys.argv[1] == "--cold":
        # --cold COLD.json... [--warm WARM.json...]
        args = sys.argv[2:]
        at = args.index("--warm") if "--warm" in args else len(args)
        cold(args[:at], args[at + 1:])
        return
    if sys.argv[1] == "--summary":
        # name=json[,json...] for each log
        summary([(arg.split("=", 1)[0], arg.split("=", 1)[1].split(",")) for arg in sys.argv[2:]])
        return
    title, paths = sys.argv[1], sys.argv[2:]
    results, median = load(paths)

    cat = median("cat")
    none = median(NONE)
    print(f"#### {title}\n")
    print("| command | median ms | mean ± σ ms | user + sys ms, median (mean) | runs | × cat "
          "| × cat, processor time | × extract none |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for name, r in results.items():
        m = median(name)
        print(f"| {name} | {m * 1000:.0f} | {r['mean'] * 1000:.0f} ± {(r['stddev'] or 0) * 1000:.0f} "
              f"| {processor_cell(results, name)} | {len(r['times'])} | {m / cat:.2f} "
              f"| {cpu(results, name) / cpu(results, 'cat'):.2f} | {m / none:.2f} |")
    print()

    goals = []
    ratio = lambda a, b: (median(a) / median(b), cpu(results, a) / cpu(results, b),
                          cpu_mean(results, a) / cpu_mean(results, b))
    # The goals by processor time hold for the 8 % logs; elsewhere the
    # ratios are only told.
    lf8 = title.startswith("1g-8-lf")
    crlf8 = title.startswith("1g-8-crlf")
    floor = "dd bs=10000, then the statements written"
    goals.append((f"{NONE} ÷ ({floor})", ratio(NONE, floor), "a floor: the same reading and writing, no scan",
                  None))
    goals.append((f"{NONE} ÷ cat", ratio(NONE, "cat"), "≤ 1.9 on the 8 % LF log, ≤ 2.4 on the 8 % CR LF log",
                  1.9 if lf8 else 2.4 if crlf8 else None))
    if "wc -l" in results:
        goals.append((f"{NONE} ÷ wc -l", ratio(NONE, "wc -l"), "≤ 1.75 on the 8 % LF log", 1.75 if lf8 else None))
    goals.append((f"{NONE} ÷ dd bs=10000", ratio(NONE, "dd bs=10000"), "told only", None))
    for row in (LINES, TERMINAL, WINDOW):
        if row in results:
            goals.append((f"{row} ÷ {NONE}", ratio(row, NONE), "≤ 1.15", 1.15))
    for row, start in ((TERMINAL, TERMINAL_START), (WINDOW, WINDOW_START)):
        if row in results and start in results:
            # The same less a start-up (Qt's, or script's own) that a run of
            # a second or so does not hide: what showing the progress costs.
            less = lambda f: (f(row) - f(start)) / f(NONE)
            goals.append((f"({row} − {start}) ÷ {NONE}", (less(median), less(lambda n: cpu(results, n)),
                                                                 less(lambda n: cpu_mean(results, n))),
                          "≤ 1.15", 1.15))
    if BASELINE in results:
        goals.append((f"{NONE} ÷ {BASELINE}", ratio(NONE, BASELINE), "≤ 1.0: no log slower than before", 1.0))
    peers = [p for p in PEERS if p in results]
    if peers:
        fastest = min(peers, key=median)
        goals.append((f"fastest peer ({fastest}) ÷ {NONE}", ratio(fastest, NONE), "≥ 3 on the 8 % log", -3))
    for name, (wall, processor, mean), goal, limit in goals:
        if limit is None:
            verdict = goal
        else:
            # Judged by processor time, which other work on the machine
            # disturbs far less than the wall clock.
            met = processor >= -limit if limit < 0 else processor <= limit
            verdict = f"goal {goal}, by processor time: {'met' if met else 'NOT met'}"
        print(f"- {name}: **{wall:.2f}**, by processor time {processor:.2f}, by the means {mean:.2f} ({verdict})")
    print()


if __name__ == "__main__":
    main()
