#!/usr/bin/env python3
"""Turns one run of the benchmark suite into the ratio table of
docs/performance.md.

Usage: benchmark_report.py MEMORY_TXT PERFORMANCE_MD SUITE_JSON...

Each SUITE_JSON is Google Benchmark's JSON output of one bench_qivxml run
(with repetitions), MEMORY_TXT the lines "SUBJECT PEAK_BYTES RESIDENT_BYTES"
of bench_peak_memory. The table replaces what stands between the two marker
comments of PERFORMANCE_MD; the rest of the file, the explanations, is kept.
"""
import json
import sys

BEGIN = "<!-- benchmark-results:begin -->"
END = "<!-- benchmark-results:end -->"

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def best_times(suites):
    """Fastest repetition of each benchmark, in nanoseconds: interference from
    other work on the machine only ever slows a repetition down."""
    best = {}
    for run in (run for suite in suites for run in suite["benchmarks"]):
        if run.get("run_type", "iteration") != "iteration":
            continue
        name = run.get("run_name", run["name"])
        ns = run["real_time"] * UNIT_NS[run["time_unit"]]
        best[name] = min(ns, best.get(name, ns))
    return best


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
        return "%.1f ms" % (ns / 1e6)
    if ns >= 1e4:
        return "%.1f µs" % (ns / 1e3)
    return "%.0f ns" % ns


def show_bytes(count):
    return "%.1f MB" % (count / 1e6)


class Table:
    def __init__(self):
        self.rows = []
        self.missing = []

    def speed(self, work, ours_name, peer_label, peer_name, goal, times, note=""):
        """A row whose ratio is the peer's time over ours: how many times
        faster ours is (below 1: slower)."""
        if ours_name not in times or peer_name not in times:
            self.missing.append(work)
            return
        ours, peer = times[ours_name], times[peer_name]
        ratio = peer / ours
        met = "—" if goal is None else ("yes" if ratio >= goal else "**no**")
        goal_text = "report" if goal is None else "≥ %.2g" % goal
        self.rows.append((work, show_time(ours), "%s %s" % (peer_label, show_time(peer)), "%.2f" % ratio,
                          goal_text, met, note))

    def size(self, work, ours, peer_label, peer, goal, note=""):
        ratio = ours / peer
        met = "—" if goal is None else ("yes" if ratio <= goal else "**no**")
        goal_text = "report" if goal is None else "≤ %.2g" % goal
        self.rows.append((work, show_bytes(ours), "%s %s" % (peer_label, show_bytes(peer)), "%.2f" % ratio,
                          goal_text, met, note))

    def growth(self, work, small_label, small_name, large_name, size_factor, times, note=""):
        """A row whose ratio is the time at the larger size over the time at
        the smaller one, size_factor times smaller: about size_factor when the
        work grows linearly, its square when quadratically."""
        if small_name not in times or large_name not in times:
            self.missing.append(work)
            return
        small, large = times[small_name], times[large_name]
        ratio = large / small
        goal = 1.5 * size_factor
        met = "yes" if ratio <= goal else "**no**"
        self.rows.append((work, show_time(large), "%s %s" % (small_label, show_time(small)), "%.2f" % ratio,
                          "≤ %.2g" % goal, met, note))

    def render(self):
        out = ["| work | ours | peer in the same run | ratio | goal | met | note |",
               "|---|---|---|---|---|---|---|"]
        for row in self.rows:
            out.append("| " + " | ".join(row) + " |")
        return "\n".join(out)


def build(times, memory):
    table = Table()
    levels = (1, 2, 4)
    for operation in ("SetLong", "GetLong", "SetString", "GetString"):
        for depth in levels:
            ours = "scalar/%s/ours/levels:%d" % (operation, depth)
            ptree = "scalar/%s/ptree/levels:%d" % (operation, depth)
            floor = "scalar/lookup/interface-floor/levels:%d" % depth
            note = ""
            if floor in times and ptree in times:
                note = "interface floor %s: ≤ %.2f reachable" % (show_time(times[floor]), times[ptree] / times[floor])
            table.speed("%s, %d level%s" % (operation, depth, "" if depth == 1 else "s"), ours, "ptree", ptree, 2.0,
                        times, note)
    for operation in ("SetLong", "GetLong", "SetString", "GetString"):
        for depth in levels:
            table.speed("%s through Invoke, %d level%s" % (operation, depth, "" if depth == 1 else "s"),
                        "scalar/%s/invoke/levels:%d" % (operation, depth), "early-bound",
                        "scalar/%s/ours/levels:%d" % (operation, depth), 0.5, times)
    def component(name):
        return "the component's own part %s" % show_time(times[name]) if name in times else ""

    load_note = component("document/load/component")
    if "document/load/expat-empty-handlers" in times and "document/drop/component" in times:
        load_note += "; expat with empty handlers %s, dropping the previous tree %s" % (
            show_time(times["document/load/expat-empty-handlers"]), show_time(times["document/drop/component"]))
    save_note = component("document/save/component")
    if "document/save/tree-walk" in times:
        save_note += "; visiting its tree alone %s" % show_time(times["document/save/tree-walk"])
    table.speed("LoadXml, 10 MB", "document/load/ours", "expat, no handlers", "document/load/expat", 0.6, times,
                load_note)
    table.speed("LoadXml, 10 MB", "document/load/ours", "pugixml load", "document/load/pugixml", None, times)
    table.speed("LoadXml, 10 MB", "document/load/ours", "ptree read_xml", "document/load/ptree", 2.5, times,
                load_note)
    table.speed("GetXml, 10 MB", "document/save/ours", "pugixml save", "document/save/pugixml", 1.0, times,
                save_note)
    table.speed("GetXml, 10 MB", "document/save/ours", "ptree write_xml", "document/save/ptree", None, times)
    for operation in ("SetDoubleArray", "GetDoubleArray"):
        for items in (100, 1000, 10000):
            table.speed("%s, %d items" % (operation, items), "array/%s/ours/items:%d" % (operation, items),
                        "ptree", "array/%s/ptree/items:%d" % (operation, items), 1.0 if items == 1000 else None,
                        times)
    table.growth("SetLong on a path of 400,000 dots", "100,000 dots", "growth/SetLong/dotted-path/dots:100000",
                 "growth/SetLong/dotted-path/dots:400000", 4, times, "linear: 4, quadratic: 16")
    table.growth("SetCount of 80,000 items beside 80,000 children", "20,000 of each",
                 "growth/SetCount/beside-children/children:20000", "growth/SetCount/beside-children/children:80000", 4,
                 times, "linear: 4, quadratic: 16")
    table.speed("base64 encode, 1 MB", "base64/encode/ours", "memcpy", "base64/copy/memcpy", 0.1, times)
    table.speed("base64 decode, 1 MB", "base64/decode/ours", "memcpy", "base64/copy/memcpy", 0.1, times)
    if "ours" in memory and "pugixml" in memory:
        table.size("peak memory of a loaded document (LoadFromFile)", memory["ours"][0], "pugixml",
                   memory["pugixml"][0], 2.0, "resident afterwards %s" % show_bytes(memory["ours"][1]))
        if "ptree" in memory:
            table.size("peak memory of a loaded document (LoadFromFile)", memory["ours"][0], "ptree",
                       memory["ptree"][0], None)
        if "ours-text" in memory:
            table.size("peak memory of a loaded document (LoadXml of its text)", memory["ours-text"][0], "pugixml",
                       memory["pugixml"][0], None, "resident afterwards %s" % show_bytes(memory["ours-text"][1]))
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
        "Release build (-O2), every time the fastest of %d repetitions; each family of benchmarks in a"
        " process of its own, every subject in the same process as its peers." % repetitions,
    ]


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    memory_path, doc_path = sys.argv[1:3]
    suites = []
    for path in sys.argv[3:]:
        with open(path) as f:
            suites.append(json.load(f))
    times = best_times(suites)
    repetitions = max((run.get("repetitions", 1) for suite in suites for run in suite["benchmarks"]), default=1)
    table = build(times, read_memory(memory_path))

    lines = [BEGIN, ""]
    lines += context_lines(suites[0], repetitions)
    lines += ["", table.render(), ""]
    if table.missing:
        lines += ["Not measured in this run: " + ", ".join(table.missing) + ".", ""]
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
