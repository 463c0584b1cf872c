#!/usr/bin/env bash
# Every test: installs what is missing, then builds and runs the plain Linux
# build, the sanitizer builds, the Windows build under Wine, and the bounded
# fuzzing runs. Stops at the first failing stage. Every build treats
# warnings as errors, whatever a build folder's cache says.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

stage() { echo; echo "=== $* ==="; }

stage "dependencies"
"$root/tools/install-deps.sh" linux windows bench fuzz

stage "Linux build and tests"
# The benchmarks are built too, so that they keep building; they are run
# by tools/run-benchmarks.sh, not here.
"$root/tools/build-linux.sh" "$root/build" -DQIV_BUILD_BENCH=ON -DQIV_WERROR=ON
(cd "$root/build" && ctest --output-on-failure -j"$jobs")

stage "Linux build and tests under AddressSanitizer and UndefinedBehaviorSanitizer"
"$root/tools/build-linux.sh" "$root/build/asan" -DQIV_SANITIZE=ON -DQIV_WERROR=ON
(cd "$root/build/asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs")

for extra in "$root"/tools/tests.d/*.sh; do
  stage "$(basename "$extra" .sh)"
  bash "$extra"
done

stage "all stages passed"
