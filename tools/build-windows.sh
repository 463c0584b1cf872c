#!/usr/bin/env bash
# Cross-builds the Windows modules and programs with mingw-w64, one folder
# per bitness: build/windows/x64/ and build/windows/x86/ (or under the folder
# named by QIV_WINDOWS_BUILD). Both come from the same source and share one
# copy of expat's source, fetched first into build/windows/deps/.
# Usage: tools/build-windows.sh [x64] [x86] [-- extra CMake arguments]
#        (no bitness given: both)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
windows="${QIV_WINDOWS_BUILD:-$root/build/windows}"
architectures=()
while [[ $# -gt 0 && "$1" != "--" ]]; do
  case "$1" in
    x64|x86) architectures+=("$1") ;;
    *) echo "build-windows: unknown bitness '$1' (x64 or x86)" >&2; exit 2 ;;
  esac
  shift
done
[[ "${1:-}" == "--" ]] && shift
[[ ${#architectures[@]} -gt 0 ]] || architectures=(x64 x86)

"$root/tools/fetch-expat-source.sh" "$windows/deps"
for arch in "${architectures[@]}"; do
  "$root/tools/cmake-configure.sh" "$windows/$arch" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQIV_EXPAT_SOURCE_DIR="$windows/deps/expat" "$@"
  cmake --build "$windows/$arch" -j"$(nproc)"
done
