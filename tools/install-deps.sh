#!/usr/bin/env bash
# Installs the Debian packages a build needs, when they are missing.
# Usage: tools/install-deps.sh [linux] [windows] [bench] [fuzz]
# As root it runs apt-get; otherwise it prints the exact install line and fails.
set -euo pipefail

declare -A PACKAGE_GROUPS=(
  [linux]="cmake ninja-build g++ libexpat1-dev libffi-dev libgtest-dev googletest wine64-tools python3"
  [windows]="wine64 wine64-tools g++-mingw-w64-x86-64-posix mingw-w64-tools dpkg-dev"
  [bench]="libbenchmark-dev libboost-dev libpugixml-dev"
  [fuzz]="clang libclang-rt-14-dev"
)

wanted=()
for group in "${@:-linux}"; do
  [[ -n "${PACKAGE_GROUPS[$group]:-}" ]] || { echo "install-deps: unknown group '$group'" >&2; exit 2; }
  for package in ${PACKAGE_GROUPS[$group]}; do wanted+=("$package"); done
done

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [[ ${#missing[@]} -gt 0 ]]; then
  line="apt-get install -y --no-install-recommends ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then
    echo "install-deps: missing packages; run as root:" >&2
    echo "  apt-get update && $line" >&2
    exit 1
  fi
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  $line
fi

# Debian has no mingw build of expat: the Windows build compiles it from
# Debian's source package, fetched into build/windows/deps.
if [[ " ${*:-linux} " == *" windows "* ]]; then
  "$(dirname "$0")/fetch-expat-source.sh"
fi
