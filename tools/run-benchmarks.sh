#!/usr/bin/env bash
# Builds the benchmarks in Release (-O2) into build/bench, runs the whole
# suite once (every subject and its peers in the same run), measures the peak
# memory of a loaded document in one process per subject, and writes the
# ratio table into docs/performance.md. Takes a few minutes; not part of
# tools/run-tests.sh.
# Environment: QIV_BENCH_DIR (build folder), QIV_BENCH_REPETITIONS (5),
# QIV_BENCH_FILTER (a benchmark filter, for a partial run while working),
# QIV_BENCH_CORE (the core every measurement is pinned to; the last one).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${QIV_BENCH_DIR:-$root/build/bench}"
repetitions="${QIV_BENCH_REPETITIONS:-5}"
filter="${QIV_BENCH_FILTER:-.}"
core="${QIV_BENCH_CORE:-$(( $(nproc) - 1 ))}"

"$root/tools/install-deps.sh" linux bench

cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DQIV_TEST_INSTRUMENTATION=OFF \
      -DQIV_BUILD_BENCH=ON -DQIV_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" --target bench_qivxml bench_peak_memory -j"$(nproc)"

results="$dir/bench-results"
mkdir -p "$results"
cd "$dir"
# One process per family of benchmarks (each subject with its peers), so
# that no family runs on a heap that another one has left behind. The helper
# object finds its type library beside the executables.
suites=()
for family in scalar config items document array base64 growth; do
  if ! ./bench_qivxml --benchmark_list_tests --benchmark_filter="^$family/" | grep -qE "$filter"; then continue; fi
  # Both sides of every ratio run side by side: the repetitions of the
  # family's benchmarks interleaved at random, on the one core measured.
  taskset -c "$core" ./bench_qivxml --benchmark_filter="^$family/.*($filter)" --benchmark_repetitions="$repetitions" \
                 --benchmark_enable_random_interleaving=true --benchmark_min_time=0.2 \
                 --benchmark_out="$results/$family.json" --benchmark_out_format=json
  suites+=("$results/$family.json")
done

./bench_peak_memory write "$results/document.xml"
: >"$results/memory.txt"
for subject in ours ours-text ours-reload pugixml pugixml-reload ptree; do
  taskset -c "$core" ./bench_peak_memory "$subject" "$results/document.xml" | tee -a "$results/memory.txt"
done

python3 "$root/tools/benchmark_report.py" "$results/memory.txt" "$root/docs/performance.md" "${suites[@]}"
echo "run-benchmarks: table written to docs/performance.md"
