#!/usr/bin/env bash
# Every tracked C++ file keeps the form .clang-format gives it: the stage
# names each file that differs; tools/check-format.sh --fix rewrites them.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/tools/check-format.sh"
