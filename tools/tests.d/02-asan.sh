#!/usr/bin/env bash
# The same suites under AddressSanitizer and UndefinedBehaviorSanitizer,
# with LeakSanitizer, under each code page.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/tools/tests.d/lib-code-pages.sh"
"$root/tools/build-linux.sh" "$root/build/asan" -DQIV_SANITIZE=ON -DQIV_WERROR=ON
cd "$root/build/asan"
ASAN_OPTIONS=detect_leaks=1 each_code_page ctest --output-on-failure -j"$(nproc)"
