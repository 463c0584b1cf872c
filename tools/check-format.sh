#!/usr/bin/env bash
# Reports the C++ files that differ from their form under .clang-format,
# each with the number of its lines that would change, and fails when any
# differ. clang-format 14 fixes the form: other versions format some
# constructs differently. --fix rewrites the files in place instead.
# Usage: tools/check-format.sh [--fix] [file...]
#        (no file given: every *.cpp and *.h that git tracks)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh" format
clang_format=clang-format-14

fix=0
if [[ "${1:-}" == "--fix" ]]; then
  fix=1
  shift
fi
cd "$root"
if [[ $# -gt 0 ]]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi

if (( fix )); then
  "$clang_format" -i --style=file "${files[@]}"
  echo "check-format: ${#files[@]} files formatted"
  exit 0
fi

differing=0
for file in "${files[@]}"; do
  changed="$("$clang_format" --style=file "$file" | diff "$file" - | grep -c '^<' || true)"
  if [[ "$changed" != 0 ]]; then
    echo "$file: $changed lines differ"
    differing=$((differing + 1))
  fi
done
echo "check-format: $differing of ${#files[@]} files differ from .clang-format"
(( differing == 0 ))
