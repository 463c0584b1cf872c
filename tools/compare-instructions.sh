#!/usr/bin/env bash
# Counts the instructions one call of a helper-object method costs in two
# benchmark builds (those tools/compare-benchmarks.sh made), with
# callgrind: a figure that other work on the machine cannot move, beside
# the times that it does. Prints a Markdown table; not part of
# tools/run-tests.sh.
#
# Usage: tools/compare-instructions.sh BEFORE_BUILD AFTER_BUILD
# (folders holding bench_qivxml and QivXml.tlb, e.g. build/compare/build-<commit>)
#
# Each case is a benchmark and the method its loop calls. Only the work
# inside that method is counted (callgrind's --toggle-collect, by a pattern
# that leaves out the lambdas inside the method, whose own entry would
# toggle the count off again), and only its calls from the benchmark's own
# function (or, for late binding, from the helpers that call Invoke), not
# those of the benchmark's setup. LoadXml's figure is the mean of the
# setup's load into the initial document and the loop's into a loaded one
# (both are called from the benchmark's function).
set -euo pipefail
before="$(cd "$1" && pwd)"
after="$(cd "$2" && pwd)"
core="${QIV_COMPARE_CORE:-14}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Benchmark, method, and the seconds it runs for under callgrind: enough
# calls that the first call's preparations (a late-bound call prepares its
# libffi call once) weigh little in the mean. A scalar run cycles through
# its leaves, and the two sides make different numbers of calls: with 100
# leaves (two levels) both cycle many times, so both reach every leaf alike,
# where with 10,000 each would average over a different share of them.
cases=(
  "scalar/SetLong/ours/levels:1/siblings:10 SetLong 0.3"
  "scalar/SetLong/ours/levels:2/siblings:10 SetLong 0.3"
  "scalar/GetLong/ours/levels:2/siblings:10 GetLong 0.3"
  "scalar/SetString/ours/levels:2/siblings:10 SetString 0.3"
  "scalar/GetString/ours/levels:2/siblings:10 GetString 0.3"
  "scalar/SetLong/invoke/levels:2/siblings:10 Invoke 0.3"
  "scalar/GetLong/invoke/levels:2/siblings:10 Invoke 0.3"
  "scalar/SetString/invoke/levels:2/siblings:10 Invoke 0.3"
  "scalar/GetString/invoke/levels:2/siblings:10 Invoke 0.3"
  "array/SetDoubleArray/ours/items:1000 SetDoubleArray 0.1"
  "array/GetDoubleArray/ours/items:1000 GetDoubleArray 0.1"
  "document/load/ours/MB:1 LoadXml 0.01"
  "document/save/ours/MB:1 GetXml 0.01"
)

# Instructions per call of CQivXml::METHOD in OUT, a callgrind profile.
per_call() {
  python3 - "$1" "$2" <<'EOF'
import re
import sys

path, method = sys.argv[1], "CQivXml::" + sys.argv[2] + "("
names = {}
caller = None
sites = []  # (caller name, calls, inclusive instructions)
with open(path) as lines:
    lines = iter(lines)
    for line in lines:
        match = re.match(r"(c?fn)=\((\d+)\)(?: (.*))?", line.rstrip("\n"))
        if not match:
            continue
        kind, number, name = match.groups()
        if name:
            names[number] = name
        if kind == "fn":
            caller = names.get(number, "")
        elif names.get(number, "").startswith(method) and names[number].endswith(")"):
            calls = int(next(lines).split()[0].split("=")[1])
            cost = int(next(lines).split()[1])
            sites.append((caller, calls, cost))
loop = [site for site in sites if "benchmark::State" in site[0]] or sites
calls = sum(site[1] for site in loop)
print(round(sum(site[2] for site in loop) / calls) if calls else "?")
EOF
}

echo "| benchmark | method | before: instructions per call | after | after / before |"
echo "|---|---|---|---|---|"
for entry in "${cases[@]}"; do
  read -r benchmark method seconds <<<"$entry"
  counts=()
  for build in "$before" "$after"; do
    (cd "$build" && taskset -c "$core" valgrind --tool=callgrind --callgrind-out-file="$work/out" \
       --toggle-collect="CQivXml::$method(*)" ./bench_qivxml --benchmark_filter="^$benchmark\$" \
       --benchmark_min_time="$seconds" >/dev/null 2>&1)
    counts+=("$(per_call "$work/out" "$method")")
  done
  ratio="$(python3 -c "import sys; a, b = sys.argv[1:]; print('%.3f' % (float(b) / float(a)))" "${counts[0]}" "${counts[1]}")"
  echo "| $benchmark | $method | ${counts[0]} | ${counts[1]} | $ratio |"
done
