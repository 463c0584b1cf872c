#!/usr/bin/env bash
# Installs the Debian packages a build needs, when they are missing.
# Usage: tools/install-deps.sh [linux] [windows] [bench] [fuzz] [format] [install]
# As root it runs apt-get; otherwise it prints the exact install line and fails.
# A package named NAME:ARCH for a foreign architecture (the 32-bit Wine) adds
# that architecture to dpkg first.
set -euo pipefail

declare -A PACKAGE_GROUPS=(
  [linux]="cmake ninja-build g++ libexpat1-dev libffi-dev libgtest-dev googletest wine64-tools python3"
  [windows]="wine64 wine64-tools wine32:i386 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools dpkg-dev"
  [bench]="libbenchmark-dev libboost-dev libpugixml-dev"
  [fuzz]="clang libclang-rt-14-dev"
  [format]="clang-format-14"
  # The package's clients build with CMake or with pkg-config.
  [install]="pkgconf"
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

foreign=()
for package in "${missing[@]}"; do
  [[ "$package" == *:* ]] || continue
  arch="${package##*:}"
  if [[ "$arch" != "$(dpkg --print-architecture)" ]] && ! dpkg --print-foreign-architectures | grep -qx "$arch" \
     && [[ " ${foreign[*]} " != *" $arch "* ]]; then
    foreign+=("$arch")
  fi
done

# Other apt runs on the same machine hold apt's and dpkg's locks for a while:
# wait for them (apt's own timeout, then a few retries for the index lock).
apt_get() {
  local attempt
  for attempt in 1 2 3 4 5 6; do
    apt-get -o DPkg::Lock::Timeout=600 "$@" && return 0
    echo "install-deps: apt-get $1 failed (attempt $attempt); retrying in 20 s" >&2
    sleep 20
  done
  apt-get -o DPkg::Lock::Timeout=600 "$@"
}

if [[ ${#missing[@]} -gt 0 ]]; then
  line="apt-get install -y --no-install-recommends ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then
    echo "install-deps: missing packages; run as root:" >&2
    for arch in "${foreign[@]}"; do echo "  dpkg --add-architecture $arch" >&2; done
    echo "  apt-get update && $line" >&2
    exit 1
  fi
  for arch in "${foreign[@]}"; do
    echo "install-deps: adding the $arch architecture"
    dpkg --add-architecture "$arch"
  done
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt_get update -qq
  # shellcheck disable=SC2086
  apt_get install -y --no-install-recommends ${missing[*]}
fi

# Debian has no mingw build of expat: the Windows build compiles it from
# Debian's source package, fetched into build/windows/deps.
if [[ " ${*:-linux} " == *" windows "* ]]; then
  "$(dirname "$0")/fetch-expat-source.sh"
fi
