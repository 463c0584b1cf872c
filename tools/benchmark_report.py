#!/usr/bin/env python3
"""Turns one run of the benchmark suite into the ratio table of
docs/performance.md.

Usage: benchmark_report.py MEMORY_TXT PERFORMANCE_MD SUITE_JSON...

Each SUITE_JSON is Google Benchmark's JSON output of one bench_qivxml run,
its repetitions interleaved at random (--benchmark_enable_random_interleaving)
so that both sides of every ratio ran side by side in the same process;
MEMORY_TXT holds the lines "SUBJECT PEAK_BYTES RESIDENT_BYTES" of
bench_peak_memory. The table replaces what stands between the two marker
comments of PERFORMANCE_MD; the rest of the file, the explanations, is kept.

Every figure is the median of the repetitions with its spread (half the
range, in per cent of the median); every ratio is ours over the peer's,
smaller is better, with the range the repetitions allow in brackets.
"""
import json
import statistics
import sys

BEGIN = "<!-- benchmark-results:begin -->"
END = "<!-- benchmark-results:end -->"

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


class Sample:
    def __init__(self, values):
        self.values = sorted(values)
        self.median = statistics.median(self.values)
        self.low = self.values[0]
        self.high = self.values[-1]

    def spread(self):
        return 0.0 if self.median == 0 else (self.high - self.low) / 2 / self.median * 100

    def scaled(self, factor):
        return Sample([v * factor for v in self.values])


def samples(suites):
    """Every repetition of each benchmark, in nanoseconds."""
    found = {}
    for run in (run for suite in suites for run in suite["benchmarks"]):
        if run.get("run_type", "iteration") != "iteration":
            continue
        name = run.get("run_name", run["name"])
        found.setdefault(name, []).append(run["real_time"] * UNIT_NS[run["time_unit"]])
    return {name: Sample(values) for name, values in found.items()}


def read_memory(path):
    memory = {}
    with open(path) as lines:
        for line in lines:
            parts = line.split()
            if len(parts) == 3:
                memory[parts[0]] = (int(parts[1]), int(parts[2]))
    return memory


def show_time(ns):
    if ns >= 1e6:
        return "%.2f ms" % (ns / 1e6)
    if ns >= 1e4:
        return "%.1f µs" % (ns / 1e3)
    return "%.0f ns" % ns


def show_sample(sample):
    return "%s ±%.0f%%" % (show_time(sample.median), sample.spread())


def show_bytes(count):
    return "%.1f MB" % (count / 1e6)


class Table:
    def __init__(self):
        self.rows = []
        self.missing = []

    def add(self, work, ours_text, peer_text, ratio, ratio_range, goal, note):
        if goal is None:
            goal_text, met = "report", "—"
        else:
            goal_text = "≤ %.3g" % goal
            met = "yes" if ratio <= goal else "**no**: %.2fx the goal" % (ratio / goal)
        ratio_text = "%.2f" % ratio if ratio_range is None else "%.2f (%.2f–%.2f)" % ((ratio,) + ratio_range)
        self.rows.append((work, ours_text, peer_text, ratio_text, goal_text, met, note))

    def time(self, work, ours_name, peer_label, peer_name, goal, times, note="", per=1):
        """Ours over the peer, both in the same run; per divides both times
        (a pass over that many items shown per item)."""
        if ours_name not in times or peer_name not in times:
            self.missing.append("%s beside %s" % (work, peer_label))
            return
        ours, peer = times[ours_name].scaled(1 / per), times[peer_name].scaled(1 / per)
        self.add(work, show_sample(ours), "%s %s" % (peer_label, show_sample(peer)), ours.median / peer.median,
                 (ours.low / peer.high, ours.high / peer.low), goal, note)

    def growth(self, work, small_label, small_name, large_name, per_small, per_large, goal, times, note=""):
        """The time per unit at the larger size over that at the smaller."""
        if small_name not in times or large_name not in times:
            self.missing.append(work)
            return
        small, large = times[small_name].scaled(1 / per_small), times[large_name].scaled(1 / per_large)
        self.add(work, show_sample(large), "%s %s" % (small_label, show_sample(small)), large.median / small.median,
                 (large.low / small.high, large.high / small.low), goal, note)

    def size(self, work, ours, peer_label, peer, goal, note=""):
        self.add(work, show_bytes(ours), "%s %s" % (peer_label, show_bytes(peer)), ours / peer, None, goal, note)

    def render(self):
        out = ["| work | ours | peer in the same run | ratio | goal | met | note |",
               "|---|---|---|---|---|---|---|"]
        for row in self.rows:
            out.append("| " + " | ".join(row) + " |")
        return "\n".join(out)


def levels_text(levels, siblings):
    return "%d level%s of %d" % (levels, "" if levels == 1 else "s", siblings)


SCALAR_SHAPES = ((1, 10), (1, 100), (1, 1000), (1, 10000), (2, 10), (2, 100), (4, 10))


def build(times, memory):
    table = Table()
    for operation in ("SetLong", "GetLong", "SetString", "GetString"):
        for levels, siblings in SCALAR_SHAPES:
            shape = "levels:%d/siblings:%d" % (levels, siblings)
            ours = "scalar/%s/ours/%s" % (operation, shape)
            for peer in ("iptree", "ptree", "pugixml"):
                table.time("%s, %s" % (operation, levels_text(levels, siblings)), ours, peer,
                           "scalar/%s/%s/%s" % (operation, peer, shape), None, times)
        table.growth("%s per call, 10,000 siblings over 10" % operation, "at 10",
                     "scalar/%s/ours/levels:1/siblings:10" % operation,
                     "scalar/%s/ours/levels:1/siblings:10000" % operation, 1, 1, 2.0, times)
    for operation in ("SetLong", "GetLong", "SetString", "GetString"):
        for levels in (1, 2, 4):
            shape = "levels:%d/siblings:10" % levels
            table.time("%s through Invoke, %s" % (operation, levels_text(levels, 10)),
                       "scalar/%s/invoke/%s" % (operation, shape), "early-bound",
                       "scalar/%s/ours/%s" % (operation, shape), 2.0, times)

    for phase, goals in (("build", {"pugixml": 1.0, "iptree": 0.5}), ("save", {}), ("load", {}),
                         ("read", {"pugixml": 1.0, "iptree": 0.5})):
        for peer in ("pugixml", "iptree", "ptree"):
            table.time("config workload: %s" % phase, "config/%s/ours" % phase, peer, "config/%s/%s" % (phase, peer),
                       goals.get(peer), times)

    for items in (100, 1000, 10000, 100000):
        for peer in ("iptree", "pugixml"):
            table.time("item by item, %d items (per item)" % items, "items/GetDouble-each/ours/items:%d" % items, peer,
                       "items/GetDouble-each/%s/items:%d" % (peer, items), 1.0 if items == 100000 and peer == "iptree"
                       else None, times, per=items)
    table.growth("item by item per call, 100,000 items over 100", "at 100", "items/GetDouble-each/ours/items:100",
                 "items/GetDouble-each/ours/items:100000", 100, 100000, 2.0, times)

    for megabytes in (1, 10, 100):
        size = "MB:%d" % megabytes
        table.time("LoadXml, %d MB" % megabytes, "document/load/ours/" + size, "expat, no handlers",
                   "document/load/expat/" + size, 1 / 0.7, times,
                   "goal: at least 0.7 of expat's speed")
        table.time("LoadXml, %d MB" % megabytes, "document/load/ours/" + size, "pugixml load",
                   "document/load/pugixml/" + size, None, times)
        table.time("LoadXml, %d MB" % megabytes, "document/load/ours/" + size, "ptree read_xml",
                   "document/load/ptree/" + size, None, times)
        table.time("component's load, %d MB" % megabytes, "document/load/component/" + size,
                   "expat, empty handlers", "document/load/expat-empty-handlers/" + size, None, times)
        table.time("GetXml, %d MB" % megabytes, "document/save/ours/" + size, "pugixml save",
                   "document/save/pugixml/" + size, 1.0, times)
        table.time("GetXml, %d MB" % megabytes, "document/save/ours/" + size, "ptree write_xml",
                   "document/save/ptree/" + size, None, times)

    for operation in ("SetDoubleArray", "GetDoubleArray"):
        for items in (100, 1000, 10000, 100000):
            for peer in ("pugixml", "ptree"):
                table.time("%s, %d items" % (operation, items), "array/%s/ours/items:%d" % (operation, items), peer,
                           "array/%s/%s/items:%d" % (operation, peer, items),
                           1.0 if items == 100000 and peer == "pugixml" else None, times)
    table.growth("SetLong on a path of 400,000 dots", "100,000 dots", "growth/SetLong/dotted-path/dots:100000",
                 "growth/SetLong/dotted-path/dots:400000", 1, 1, 6.0, times, "linear: 4, quadratic: 16")
    table.growth("SetCount of 80,000 items beside 80,000 children", "20,000 of each",
                 "growth/SetCount/beside-children/children:20000", "growth/SetCount/beside-children/children:80000", 1,
                 1, 6.0, times, "linear: 4, quadratic: 16")
    table.time("base64 encode, 1 MB", "base64/encode/ours", "memcpy", "base64/copy/memcpy", 10.0, times)
    table.time("base64 decode, 1 MB", "base64/decode/ours", "memcpy", "base64/copy/memcpy", 10.0, times)

    if "ours" in memory and "pugixml" in memory:
        single_peak, single_resident = memory["ours"]
        table.size("peak memory of a loaded 10 MB document (LoadFromFile)", single_peak, "pugixml",
                   memory["pugixml"][0], 2.0, "resident afterwards %s" % show_bytes(single_resident))
        if "ptree" in memory:
            table.size("peak memory of a loaded 10 MB document (LoadFromFile)", single_peak, "ptree",
                       memory["ptree"][0], None)
        if "ours-text" in memory:
            table.size("peak memory of a loaded 10 MB document (LoadXml of its text)", memory["ours-text"][0],
                       "pugixml", memory["pugixml"][0], None,
                       "resident afterwards %s" % show_bytes(memory["ours-text"][1]))
        if "ours-reload" in memory:
            peak, resident = memory["ours-reload"]
            table.size("highest peak of 41 loads into one document", peak, "ours, one load", single_peak, 1.2)
            table.size("resident after 41 loads into one document", resident, "ours, one load", single_resident,
                       1.2)
            if "pugixml-reload" in memory:
                table.size("resident after 41 loads into one document", resident, "pugixml",
                           memory["pugixml-reload"][1], None)
    else:
        table.missing.append("peak memory")
    return table


def context_lines(suite, repetitions):
    context = suite.get("context", {})
    caches = ", ".join("L%d %d KiB" % (c["level"], c["size"] // 1024) for c in context.get("caches", [])
                       if c.get("type") in ("Data", "Unified"))
    load = context.get("load_avg", [])
    return [
        "Run of %s on %d CPUs at %d MHz (%s), load average %s during the run." % (
            context.get("date", "?"), context.get("num_cpus", 0), int(context.get("mhz_per_cpu", 0)), caches,
            " ".join("%.1f" % x for x in load) if load else "?"),
        "Release build (-O2) without test instrumentation, on one pinned core. Every time is the median of %d"
        " repetitions, interleaved at random with those of every other benchmark of its family in one process,"
        " ± half their range; every ratio is ours over the peer's (smaller is better), the median's, with the"
        " range its repetitions allow in brackets." % repetitions,
    ]


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    memory_path, doc_path = sys.argv[1:3]
    suites = []
    for path in sys.argv[3:]:
        with open(path) as f:
            suites.append(json.load(f))
    times = samples(suites)
    repetitions = max((run.get("repetitions", 1) for suite in suites for run in suite["benchmarks"]), default=1)
    table = build(times, read_memory(memory_path))

    lines = [BEGIN, ""]
    lines += context_lines(suites[0], repetitions)
    lines += ["", table.render(), ""]
    if table.missing:
        lines += ["Not measured in this run: " + ", ".join(sorted(set(table.missing))) + ".", ""]
    lines.append(END)
    generated = "\n".join(lines)

    try:
        with open(doc_path) as f:
            document = f.read()
    except FileNotFoundError:
        document = "# Performance\n\n" + BEGIN + "\n" + END + "\n"
    if BEGIN not in document or END not in document:
        document = document.rstrip("\n") + "\n\n" + BEGIN + "\n" + END + "\n"
    head, rest = document.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(doc_path, "w") as f:
        f.write(head + generated + tail)


if __name__ == "__main__":
    main()
