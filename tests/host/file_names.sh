#!/usr/bin/env bash
# Document files named beyond ASCII from the command line, under the ANSI
# code page given (1252 or 65001, which the host takes from
# QIV_ANSI_CODE_PAGE): `set` twice on one name keeps the first value (the
# second load found the first save's file), and exactly one file of that
# name is made. Under Windows-1252 a name that it cannot hold is refused
# without making a file; under UTF-8 every name is taken as it is, and so
# is every value.
set -euo pipefail
qivxml="$1" work="$2" code_page="$3"
export QIV_ANSI_CODE_PAGE="$code_page"
rm -rf "$work" && mkdir -p "$work/documents" && cd "$work/documents"
export QIV_REGISTRY_FILE="$work/registry.reg"
"$qivxml" register > /dev/null

only_files() {
  [[ "$(ls)" == "$1" ]] || { echo "files made:"; ls; exit 1; }
}

"$qivxml" set café.xml A 1 > /dev/null
"$qivxml" set café.xml B 2 > /dev/null
[[ "$("$qivxml" get café.xml A)" == 1 ]] || { echo "the second set lost the first value"; exit 1; }
only_files café.xml

case "$code_page" in
  1252)
    if "$qivxml" set 'doc一.xml' A 1 2> "$work/refused.err"; then echo "a name beyond the code page was taken"; exit 1; fi
    grep -q E_INVALIDARG "$work/refused.err"
    only_files café.xml
    ;;
  65001)
    "$qivxml" set 'doc一.xml' A 1 > /dev/null
    "$qivxml" set 'doc一.xml' B 2 > /dev/null
    [[ "$("$qivxml" get 'doc一.xml' A)" == 1 ]] || { echo "doc一.xml lost its first value"; exit 1; }
    only_files $'café.xml\ndoc一.xml'
    # A value beyond Windows-1252 is stored encoded, in a document that
    # names UTF-8, and reads back (printed as it is, or escaped).
    "$qivxml" set doc一.xml U.J "日本" > /dev/null
    value="$("$qivxml" get doc一.xml U.J)"
    [[ "$value" == "日本" || "$value" == '\u65E5\u672C' ]] || { echo "get gave $value"; exit 1; }
    grep -q 'encoding="UTF-8"' doc一.xml || { echo "the saved document names no UTF-8:"; cat doc一.xml; exit 1; }
    grep -q '<J ENCODED="YES">5pel5pys</J>' doc一.xml || { echo "the value is not stored encoded:"; cat doc一.xml; exit 1; }
    ;;
  *) echo "file_names.sh: code page 1252 or 65001, not $code_page"; exit 2 ;;
esac
"$qivxml" unregister > /dev/null
echo "file names under code page $code_page: ok"
