#!/usr/bin/env bash
# Configures and builds the native Linux build into build/ (or the folder
# given, with extra CMake arguments after it). --target T (repeatable)
# builds only those targets and what they need.
# Usage: tools/build-linux.sh [--target T]... [FOLDER [CMake arguments...]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
targets=()
while [[ "${1:-}" == "--target" ]]; do
  [[ $# -ge 2 ]] || { echo "build-linux: --target needs a name" >&2; exit 2; }
  targets+=(--target "$2")
  shift 2
done
dir="${1:-$root/build}"
shift || true
"$root/tools/cmake-configure.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
