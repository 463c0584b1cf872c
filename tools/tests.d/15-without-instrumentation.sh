#!/usr/bin/env bash
# The configuration that the benchmarks and the installed package use: the
# stand-in built without its test instrumentation (no live-object counts, no
# fault points), in Release, with the benchmarks. Everything must build
# there, and every test runs; those that count live objects or arm faults
# skip (QIV_REQUIRE_TEST_INSTRUMENTATION). The install stage installs this
# build.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/uninstrumented"
"$root/tools/build-linux.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DQIV_TEST_INSTRUMENTATION=OFF -DQIV_BUILD_BENCH=ON \
  -DQIV_WERROR=ON
cd "$build"
ctest --output-on-failure -j"$(nproc)" | grep -vE "^ *[0-9]+/[0-9]+ Test +#|^ *Start +[0-9]+:"
