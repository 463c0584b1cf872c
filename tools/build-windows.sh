#!/usr/bin/env bash
# Cross-builds the Windows modules and programs with mingw-w64 into
# build/windows/ (or the folder given as $1, with extra CMake arguments after
# it). Fetches expat's source first when the folder has none.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build/windows}"
shift || true
"$root/tools/fetch-expat-source.sh" "$dir/deps"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
