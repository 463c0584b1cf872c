#!/usr/bin/env bash
# Compares the benchmark suite of two commits, run interleaved on one core:
# each round runs every family of benchmarks with the first commit's
# executable and at once with the second's, so that whatever else the
# machine does in a stretch of time falls on both sides alike, and each
# round gives one ratio per benchmark. Writes the table of medians, spreads
# and ratios into docs/redesign-benchmark.md (between its markers). Takes
# about half an hour with the defaults; not part of tools/run-tests.sh.
#
# Usage: tools/compare-benchmarks.sh [BEFORE [AFTER]]   (6197a82^1 and HEAD)
# Environment: QIV_COMPARE_DIR (build folder, build/compare),
# QIV_COMPARE_ROUNDS (20), QIV_COMPARE_CORE (the core the runs are pinned
# to, 14), QIV_COMPARE_BUILD_CORES (the cores of the builds, all),
# QIV_COMPARE_REPETITIONS (repetitions of each benchmark in each round, of
# which the fastest counts, 3), QIV_COMPARE_MIN_TIME (seconds of each
# repetition, 0.05),
# QIV_COMPARE_FILTER (a benchmark filter, for a partial run),
# QIV_COMPARE_DOC (the page written, docs/redesign-benchmark.md),
# QIV_COMPARE_REPO (the repository the two commits come from, this one; a
# scratch clone holds a merge made only to be measured), QIV_COMPARE_MARKER
# (the name of the page's markers the table goes between,
# redesign-benchmark).
#
# Each side is built from its commit's own sources (git archive), in Release
# (-O2) as tools/run-benchmarks.sh builds. A benchmark source the earlier
# commit lacks is taken from the later one, so that every row has two sides;
# it must compile against both.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
before="${1:-6197a82^1}"
after="${2:-HEAD}"
dir="${QIV_COMPARE_DIR:-$root/build/compare}"
rounds="${QIV_COMPARE_ROUNDS:-20}"
core="${QIV_COMPARE_CORE:-14}"
build_cores="${QIV_COMPARE_BUILD_CORES:-0-$(($(nproc) - 1))}"
repetitions="${QIV_COMPARE_REPETITIONS:-3}"
min_time="${QIV_COMPARE_MIN_TIME:-0.05}"
filter="${QIV_COMPARE_FILTER:-.}"
doc="${QIV_COMPARE_DOC:-$root/docs/redesign-benchmark.md}"
repo="${QIV_COMPARE_REPO:-$root}"
marker="${QIV_COMPARE_MARKER:-redesign-benchmark}"
families=(scalar document array base64 growth)
memory_subjects=(ours ours-text)

"$root/tools/install-deps.sh" linux bench

side_a="$(git -C "$repo" rev-parse --short "$before")"
side_b="$(git -C "$repo" rev-parse --short "$after")"
mkdir -p "$dir"

# The sources of a commit, unpacked once: a second run rebuilds nothing.
unpack() {
  local commit="$1" target="$2"
  [[ -e "$target/.unpacked" ]] && return 1
  rm -rf "$target"
  mkdir -p "$target"
  git -C "$repo" archive "$commit" | tar -x -C "$target"
}

unpack "$side_b" "$dir/src-$side_b" && touch "$dir/src-$side_b/.unpacked"
if unpack "$side_a" "$dir/src-$side_a"; then
  for source in "$dir/src-$side_b"/bench/*_bench.cpp; do
    name="$(basename "$source")"
    if [[ ! -e "$dir/src-$side_a/bench/$name" ]]; then
      cp "$source" "$dir/src-$side_a/bench/"
      sed -i "s/qiv_benchmark(bench_qivxml /qiv_benchmark(bench_qivxml $name /" "$dir/src-$side_a/bench/CMakeLists.txt"
      echo "compare-benchmarks: $name taken from $side_b into $side_a"
    fi
  done
  touch "$dir/src-$side_a/.unpacked"
fi

jobs="$(taskset -c "$build_cores" nproc)"
for side in "$side_a" "$side_b"; do
  cmake -S "$dir/src-$side" -B "$dir/build-$side" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DQIV_BUILD_BENCH=ON -DQIV_BUILD_TESTS=OFF >/dev/null
  taskset -c "$build_cores" cmake --build "$dir/build-$side" --target bench_qivxml bench_peak_memory -j"$jobs"
done

results="$dir/results"
rm -rf "$results"
mkdir -p "$results/$side_a" "$results/$side_b"
"$dir/build-$side_b/bench_peak_memory" write "$results/document.xml"

# One family of one side in one round; the family's benchmarks whose whole
# name matches the filter, named one by one (the benchmark filter is a POSIX
# pattern, without lookahead).
run_family() {
  local side="$1" round="$2" family="$3" names
  cd "$dir/build-$side"
  names="$(./bench_qivxml --benchmark_list_tests --benchmark_filter="^$family/" | { grep -E -- "$filter" || true; } | paste -sd'|')"
  [[ -n "$names" ]] || return 0
  taskset -c "$core" ./bench_qivxml --benchmark_filter="^($names)\$" --benchmark_min_time="$min_time" \
    --benchmark_repetitions="$repetitions" --benchmark_out="$results/$side/$round-$family.json" \
    --benchmark_out_format=json >/dev/null
}

run_memory() {
  local side="$1" subject
  cd "$dir/build-$side"
  for subject in "${memory_subjects[@]}"; do
    taskset -c "$core" ./bench_peak_memory "$subject" "$results/document.xml" >>"$results/$side/memory.txt"
  done
}

for ((round = 1; round <= rounds; ++round)); do
  echo "compare-benchmarks: round $round of $rounds"
  for family in "${families[@]}"; do
    run_family "$side_a" "$round" "$family"
    run_family "$side_b" "$round" "$family"
  done
  run_memory "$side_a"
  run_memory "$side_b"
done

python3 "$root/tools/compare_benchmarks.py" "$doc" "$side_a" "$results/$side_a" "$side_b" "$results/$side_b" "$marker"
echo "compare-benchmarks: table written to ${doc#"$root"/}"
