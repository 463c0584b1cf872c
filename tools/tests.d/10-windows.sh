#!/usr/bin/env bash
# The Windows build (mingw-w64) and its test suite under Wine.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/tools/build-windows.sh" -- -DQIV_WERROR=ON
"$root/tools/wine-tests.sh"
