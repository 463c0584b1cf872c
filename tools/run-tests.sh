#!/usr/bin/env bash
# The test stages, each one a script in tools/tests.d/. Named stages run on
# their own, in the order given; with no name every stage runs, in the
# order below, as CI does. Each stage installs what it needs first and
# builds what it runs. Stops at the first failing stage. Every build treats
# warnings as errors, whatever a build folder's cache says.
# Usage: tools/run-tests.sh [stage...]
#   plain    the Linux build and its tests, under each code page
#   asan     the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   format   every C++ file in the form .clang-format gives it
#   windows  the Windows build (mingw-w64) and its suite under Wine
#   uninstrumented  the Release build without test instrumentation, as
#            benchmarked and installed, and its tests
#   threads  the thread tests under ThreadSanitizer
#   faults   the fault-injection suite and a long soak run
#   fuzz     bounded fuzzing of every fuzz target
#   install  the library package installed into a fresh prefix, and the
#            examples built and run against it
# During development: tools/build-linux.sh, then
#   ctest --test-dir build -R <name>
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

declare -A STAGE_FILES=(
  [plain]=01-plain.sh [asan]=02-asan.sh [format]=05-format.sh [windows]=10-windows.sh
  [uninstrumented]=15-without-instrumentation.sh [threads]=20-threads.sh [faults]=25-faults.sh [fuzz]=30-fuzz.sh
  [install]=40-install.sh
)
declare -A STAGE_DEPENDENCIES=(
  [plain]="linux bench" [asan]=linux [format]=format [windows]="linux windows"
  [uninstrumented]="linux bench" [threads]=linux [faults]=linux [fuzz]="linux fuzz" [install]="linux install"
)
all_stages=(plain asan format windows uninstrumented threads faults fuzz install)

usage() { sed -n 's/^# \{0,1\}//; 2,/^set /p' "$0" | sed '$d' >&2; }
stages=("$@")
[[ ${#stages[@]} -gt 0 ]] || stages=("${all_stages[@]}")
groups=()
for stage in "${stages[@]}"; do
  if [[ -z "${STAGE_FILES[$stage]:-}" ]]; then
    echo "run-tests: no stage '$stage'" >&2
    usage
    exit 2
  fi
  for group in ${STAGE_DEPENDENCIES[$stage]}; do groups+=("$group"); done
done

echo "=== dependencies ==="
"$root/tools/install-deps.sh" $(printf '%s\n' "${groups[@]}" | sort -u)

for stage in "${stages[@]}"; do
  echo
  echo "=== $stage (tools/tests.d/${STAGE_FILES[$stage]}) ==="
  started=$SECONDS
  bash "$root/tools/tests.d/${STAGE_FILES[$stage]}"
  echo "=== $stage passed in $((SECONDS - started)) s ==="
done
echo
echo "=== passed: ${stages[*]} ==="
