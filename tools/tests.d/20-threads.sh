#!/usr/bin/env bash
# The thread tests under ThreadSanitizer: many threads making, using and
# releasing objects of their own, and many threads counting references on
# one shared object. Only these tests run in this build; any race report
# fails the stage (halt_on_error), and so does a failed check.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/tsan"
started=$SECONDS

# The objects load QivXml.tlb from beside the test binary.
"$root/tools/build-linux.sh" --target test_threads --target qivxml_typelib "$build" -DQIV_TSAN=ON -DQIV_WERROR=ON

registry="$(mktemp -d)"
trap 'rm -rf "$registry"' EXIT
(cd "$build" && QIV_REGISTRY_FILE="$registry/default.reg" \
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 exitcode=66" ./test_threads --gtest_brief=1)
echo "threads: test_threads clean under ThreadSanitizer in $((SECONDS - started)) s"
