#!/usr/bin/env bash
# Configures a build folder: with Ninja when the folder is new, and with the
# generator it already has otherwise (a folder that `cmake -S . -B build`
# made with Make stays a Make folder), so that no script stops at a
# generator clash.
# Usage: tools/cmake-configure.sh FOLDER [CMake arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"
shift
generator=(-G Ninja)
[[ -f "$dir/CMakeCache.txt" ]] && generator=()
cmake -S "$root" -B "$dir" "${generator[@]}" "$@" >/dev/null
