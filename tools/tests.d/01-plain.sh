#!/usr/bin/env bash
# The native Linux build and its tests (CTest with GoogleTest), under each
# code page. The benchmarks are built too, so that they keep building; they
# are run by tools/run-benchmarks.sh, not here.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/tools/tests.d/lib-code-pages.sh"
"$root/tools/build-linux.sh" "$root/build" -DQIV_BUILD_BENCH=ON -DQIV_WERROR=ON
cd "$root/build"
each_code_page ctest --output-on-failure -j"$(nproc)"
