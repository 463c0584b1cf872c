#!/usr/bin/env bash
# The fault-injection suite and the soak test once more, each in one
# process of the plain build (the test stages run every test case in a
# process of its own), so that their figures add up: the faults injected
# over all scenarios and the operations soaked. The test stages soak a short
# run from a fixed seed; here the run is long and its seed new each time
# (printed, and QIV_SOAK_SEED makes a run again).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build"
"$root/tools/build-linux.sh" --target test_faults --target test_object "$build" -DQIV_WERROR=ON >/dev/null

registry="$(mktemp -d)"
trap 'rm -rf "$registry"' EXIT
export QIV_REGISTRY_FILE="$registry/default.reg"
cd "$build"
./test_faults --gtest_brief=1 | grep -E '^fault injection:|FAILED|PASSED'
seed="${QIV_SOAK_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
QIV_SOAK_SEED="$seed" QIV_SOAK_SECONDS="${QIV_SOAK_SECONDS:-20}" QIV_SOAK_OPERATIONS="${QIV_SOAK_OPERATIONS:-1000000}" \
  ./test_object --gtest_brief=1 --gtest_filter='Soak.*' | grep -E '^soak:|FAILED|PASSED|Failure|step '
