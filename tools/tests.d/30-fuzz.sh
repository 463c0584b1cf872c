#!/usr/bin/env bash
# Bounded fuzzing: every libFuzzer target (fuzz/) built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, run from its seed corpus
# (fuzz/corpus/<target>/) for a fixed time, as many at once as there are
# cores. A crash, leak, sanitizer report or broken invariant fails the
# stage and leaves the input in build/fuzz/artifacts/. Prints the inputs
# tried per target.
# QIV_FUZZ_SECONDS sets the time per target (default 60; with fewer cores
# than targets it is scaled down so the stage keeps its length).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/fuzz"
cores="$(nproc)"
targets=(fuzz_base64_decode fuzz_typelib_reader fuzz_script_parser fuzz_document_text fuzz_document_file
         fuzz_method_calls fuzz_child_lookup fuzz_element_value)
seconds="${QIV_FUZZ_SECONDS:-60}"
if (( cores < ${#targets[@]} )); then
  seconds=$(( seconds * cores / ${#targets[@]} ))
  (( seconds >= 15 )) || seconds=15
fi
started=$SECONDS

"$root/tools/build-linux.sh" --target qiv_fuzz_targets "$build" -DQIV_BUILD_FUZZ=ON -DQIV_BUILD_TESTS=OFF \
  -DQIV_WERROR=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

mkdir -p "$build/artifacts" "$build/logs"
run_target() {
  local target="$1" corpus="$build/corpus/$1"
  mkdir -p "$corpus"
  # New inputs go to the build's corpus; the seeds in the repository stay.
  (cd "$build" && "./$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target-" "$corpus" "$root/fuzz/corpus/$target") \
      >"$build/logs/$target.log" 2>&1
}

pids=()
for target in "${targets[@]}"; do
  while (( $(jobs -rp | wc -l) >= cores )); do wait -n || true; done
  run_target "$target" &
  pids+=("$!")
done
failed=0
for i in "${!targets[@]}"; do
  if ! wait "${pids[$i]}"; then failed=1; echo "fuzz: ${targets[$i]} FAILED"; fi
done

printf '%-22s %14s %8s\n' target "inputs tried" seconds
total=0
for target in "${targets[@]}"; do
  log="$build/logs/$target.log"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  runs="${runs:-0}"
  total=$((total + runs))
  printf '%-22s %14s %8s\n' "$target" "$runs" "$seconds"
done
echo "fuzz: $total inputs tried over ${#targets[@]} targets in $((SECONDS - started)) s"

if (( failed )); then
  for target in "${targets[@]}"; do
    if grep -qE 'ERROR: |runtime error|qivfuzz:' "$build/logs/$target.log"; then
      echo "--- $target"
      grep -E -A30 'ERROR: |runtime error|qivfuzz:' "$build/logs/$target.log" | head -60
    fi
  done
  ls -1 "$build/artifacts"
  exit 1
fi
