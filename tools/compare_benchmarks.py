#!/usr/bin/env python3
"""Turns the interleaved rounds of tools/compare-benchmarks.sh into the
comparison table of docs/redesign-benchmark.md.

Usage: compare_benchmarks.py DOC BEFORE BEFORE_DIR AFTER AFTER_DIR [MARKER]

Each side's folder holds Google Benchmark JSON files (one per round and
family, with a few repetitions each, of which the fastest is the round's
figure: work of others on the machine only ever slows a repetition down)
and memory.txt, the lines "SUBJECT PEAK_BYTES
RESIDENT_BYTES" of bench_peak_memory, one per round and subject. Every row
shows each side's median over the rounds with its spread (the interquartile
range over the median), the ratio (after over before: above 1 the later
commit is slower) as the median of the rounds' own ratios, each taken from
two runs made one right after the other, with a 95% bootstrap interval,
and a verdict: the same, unless the interval leaves out 1 and the row moved
further than every peer row of its family (the same code on both sides) did.
The table replaces what stands between the two marker comments of DOC
(MARKER:begin and MARKER:end, by default redesign-benchmark), so that one
page can hold the tables of several pairs; the rest of the page is kept.
"""
import glob
import json
import os
import random
import statistics
import sys

from benchmark_report import show_time

DEFAULT_MARKER = "redesign-benchmark"
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
# A change smaller than this is noise whatever the interval says: code
# moved between libraries shifts alignment by about as much. On a busy
# machine the peers' own shifts set a higher floor (see main).
NOISE_FLOOR = 0.03
BOOTSTRAP_DRAWS = 4000
BOOTSTRAP_SEED = 17
# Rows whose code is the same on both sides (the peer libraries, and a copy
# of memory): the noise that the machine and the code's placement make. The
# interface floor and the tree walk run the document component, which is
# ours and may change, so they are no peers.
PEER_MARKERS = ("/ptree", "/pugixml", "/expat", "/memcpy")


def read_times(folder):
    """{benchmark: {round: nanoseconds}}, and the benchmarks in the order of
    the suite's families."""
    samples = {}
    order = []
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        round_number = int(os.path.basename(path).split("-", 1)[0])
        with open(path) as f:
            suite = json.load(f)
        fastest = {}
        for run in suite["benchmarks"]:
            if run.get("run_type", "iteration") != "iteration":
                continue
            name = run.get("run_name", run["name"])
            ns = run["real_time"] * UNIT_NS[run["time_unit"]]
            fastest[name] = min(ns, fastest.get(name, ns))
        for name, ns in fastest.items():
            if name not in samples:
                samples[name] = {}
                order.append(name)
            samples[name][round_number] = ns
    return samples, order


def read_memory(folder):
    samples = {}
    path = os.path.join(folder, "memory.txt")
    if not os.path.exists(path):
        return samples
    with open(path) as lines:
        for line in lines:
            parts = line.split()
            if len(parts) == 3:
                rounds = samples.setdefault("peak memory/" + parts[0], {})
                rounds[len(rounds) + 1] = float(parts[1])
    return samples


def quartiles(values):
    if len(values) < 2:
        return values[0], values[0]
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], q[2]


def spread(values):
    low, high = quartiles(values)
    return (high - low) / statistics.median(values)


def family_of(name):
    return name.split("/", 1)[0]


def median_interval(values, rng):
    medians = sorted(statistics.median(rng.choices(values, k=len(values))) for _ in range(BOOTSTRAP_DRAWS))
    return medians[int(0.025 * len(medians))], medians[int(0.975 * len(medians)) - 1]


def show_value(name, value):
    return "%.1f MB" % (value / 1e6) if name.startswith("peak memory/") else show_time(value)


def verdict(ratio, low, high, floor):
    if low <= 1.0 <= high or abs(ratio - 1.0) <= floor:
        return "same"
    return "**slower**" if ratio > 1.0 else "faster"


def main():
    if len(sys.argv) not in (6, 7):
        sys.exit(__doc__)
    doc, name_a, dir_a, name_b, dir_b = sys.argv[1:6]
    marker = sys.argv[6] if len(sys.argv) == 7 else DEFAULT_MARKER
    begin, end = "<!-- %s:begin -->" % marker, "<!-- %s:end -->" % marker
    times_a, order = read_times(dir_a)
    times_b, _ = read_times(dir_b)
    times_a.update(read_memory(dir_a))
    times_b.update(read_memory(dir_b))
    order += sorted(name for name in times_a if name.startswith("peak memory/"))
    rng = random.Random(BOOTSTRAP_SEED)

    measured = []
    peer_shifts = {}
    rounds = 0
    for name in order:
        if name not in times_b:
            continue
        paired = sorted(set(times_a[name]) & set(times_b[name]))
        if not paired:
            continue
        a = [times_a[name][r] for r in paired]
        b = [times_b[name][r] for r in paired]
        rounds = max(rounds, len(paired))
        ratios = [after / before for before, after in zip(a, b)]
        ratio = statistics.median(ratios)
        low, high = median_interval(ratios, rng)
        peer = any(marker in name for marker in PEER_MARKERS)
        if peer:
            peer_shifts.setdefault(family_of(name), []).append(abs(ratio - 1.0))
        measured.append((name, peer, a, b, ratio, low, high))

    # A row moves no further than a peer of its family that did not change:
    # that much the machine moved the family's process. A family without
    # peers takes the largest floor.
    floors = {family: max([NOISE_FLOOR] + shifts) for family, shifts in peer_shifts.items()}
    widest = max(floors.values(), default=NOISE_FLOOR)
    rows = []
    counts = {"same": 0, "faster": 0, "**slower**": 0}
    for name, peer, a, b, ratio, low, high in measured:
        judged = verdict(ratio, low, high, floors.get(family_of(name), widest))
        counts[judged] += 1
        rows.append("| %s%s | %s ± %.1f%% | %s ± %.1f%% | %.3f | %.3f – %.3f | %s |" % (
            name, " (peer)" if peer else "", show_value(name, statistics.median(a)), 50 * spread(a),
            show_value(name, statistics.median(b)), 50 * spread(b), ratio, low, high, judged))

    lines = [begin, "",
             "%s (before) against %s (after), %d interleaved rounds; %d rows the same, %d faster, %d slower."
             % (name_a, name_b, rounds, counts["same"], counts["faster"], counts["**slower**"]),
             "A row is the same when its interval holds 1 or it moved no further than the peer rows of its"
             " family (the same code on both sides) did: %s; %.1f%% for a family without peers." % (
                 ", ".join("%s %.1f%%" % (family, 100 * floor) for family, floor in sorted(floors.items()))
                 or "no peer rows in this run", 100 * widest),
             "",
             "| benchmark | before: median ± half IQR | after: median ± half IQR | after / before, "
             "median of the rounds | 95% interval | verdict |",
             "|---|---|---|---|---|---|"]
    lines += rows
    lines += ["", end]
    generated = "\n".join(lines)

    try:
        with open(doc) as f:
            text = f.read()
    except FileNotFoundError:
        text = ""
    if begin in text and end in text:
        head, rest = text.split(begin, 1)
        tail = rest.split(end, 1)[1]
        text = head + generated + tail
    else:
        text = text + ("\n" if text else "") + generated + "\n"
    with open(doc, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
