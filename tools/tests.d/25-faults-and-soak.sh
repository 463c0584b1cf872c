#!/usr/bin/env bash
# The fault-injection suite and the soak test once more, each in one
# process of the plain build (the test stages run every test case in a
# process of its own), so that their figures add up: the faults injected
# over all scenarios and the operations soaked.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build"
cmake --build "$build" -j"$(nproc)" --target test_faults test_object >/dev/null

registry="$(mktemp -d)"
trap 'rm -rf "$registry"' EXIT
export QIV_REGISTRY_FILE="$registry/default.reg"
cd "$build"
./test_faults --gtest_brief=1 | grep -E '^fault injection:|FAILED|PASSED'
QIV_SOAK_SECONDS="${QIV_SOAK_SECONDS:-20}" QIV_SOAK_OPERATIONS="${QIV_SOAK_OPERATIONS:-1000000}" ./test_object --gtest_brief=1 --gtest_filter='Soak.*' | grep -E '^soak:|FAILED|PASSED'
