#!/usr/bin/env bash
# The configuration that the benchmarks and installations use: the
# stand-in built without its test instrumentation (no live-object counts, no
# fault points), in Release, with the benchmarks. Everything must build
# there, and every test runs; those that count live objects or arm faults
# skip (QIV_REQUIRE_TEST_INSTRUMENTATION).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/uninstrumented"
started=$SECONDS

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQIV_TEST_INSTRUMENTATION=OFF \
      -DQIV_BUILD_BENCH=ON -DQIV_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && ctest --output-on-failure -j"$(nproc)" | grep -vE "^ *[0-9]+/[0-9]+ Test +#|^ *Start +[0-9]+:")
echo "without instrumentation: built and tested in $((SECONDS - started)) s"
