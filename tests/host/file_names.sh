#!/usr/bin/env bash
# Document files named beyond ASCII from the command line: `set` twice on
# one name keeps the first value (the second load found the first save's
# file), exactly one file of that name is made, and a name that the ANSI
# code page cannot hold is refused without making a file.
set -euo pipefail
qivxml="$1" work="$2"
rm -rf "$work" && mkdir -p "$work/documents" && cd "$work/documents"
export QIV_REGISTRY_FILE="$work/registry.reg"
"$qivxml" register > /dev/null

"$qivxml" set café.xml A 1 > /dev/null
"$qivxml" set café.xml B 2 > /dev/null
[[ "$("$qivxml" get café.xml A)" == 1 ]] || { echo "the second set lost the first value"; exit 1; }
[[ "$(ls)" == café.xml ]] || { echo "files made:"; ls; exit 1; }
if "$qivxml" set 'doc一.xml' A 1 2> "$work/refused.err"; then echo "a name beyond the code page was taken"; exit 1; fi
grep -q E_INVALIDARG "$work/refused.err"
[[ "$(ls)" == café.xml ]] || { echo "files made:"; ls; exit 1; }
"$qivxml" unregister > /dev/null
echo "file names: ok"
