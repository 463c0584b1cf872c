#!/usr/bin/env bash
# Builds the benchmarks in Release (-O2) into build/bench, runs the whole
# suite once (every subject and its peers in the same run), measures the peak
# memory of a loaded document in one process per subject, and writes the
# ratio table into docs/performance.md. Takes a few minutes; not part of
# tools/run-tests.sh.
# Environment: QIV_BENCH_DIR (build folder), QIV_BENCH_REPETITIONS (5),
# QIV_BENCH_FILTER (a benchmark filter, for a partial run while working).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${QIV_BENCH_DIR:-$root/build/bench}"
repetitions="${QIV_BENCH_REPETITIONS:-5}"
filter="${QIV_BENCH_FILTER:-.}"

"$root/tools/install-deps.sh" linux bench

cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
      -DQIV_BUILD_BENCH=ON -DQIV_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" --target bench_qivxml bench_peak_memory -j"$(nproc)"

results="$dir/bench-results"
mkdir -p "$results"
cd "$dir"
# The helper object finds its type library beside the executables.
./bench_qivxml --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" --benchmark_min_time=0.2 \
               --benchmark_out="$results/suite.json" --benchmark_out_format=json

./bench_peak_memory write "$results/document.xml"
: >"$results/memory.txt"
for subject in ours ours-text pugixml ptree; do
  ./bench_peak_memory "$subject" "$results/document.xml" | tee -a "$results/memory.txt"
done

python3 "$root/tools/benchmark_report.py" "$results/suite.json" "$results/memory.txt" "$root/docs/performance.md"
echo "run-benchmarks: table written to docs/performance.md"
