#!/usr/bin/env bash
# The Windows build's test suite under Wine (run tools/build-windows.sh
# first). In a fresh Wine prefix it checks:
#   - the modules: export ordinals, no import of a mingw runtime DLL;
#   - the helper object on Wine's own XML document component, for what that
#     component can do (docs/wine-xml-component.md names the gaps);
#   - with our XML document component registered in place of Wine's: the
#     registry entries that regsvr32 writes and removes, compared key by key
#     and value by value, then with the whole of HKEY_CLASSES_ROOT;
#   - the JScript and VBScript suites (tests/wine/*.js, *.vbs) under cscript,
#     each with the shared checks of tests/wine/common/ appended;
#   - the early-bound client (method table, out parameters, unloading);
#   - the command-line host's scripts (tests/host/scripts/*.qx), whose output
#     must equal the expected output of the Linux build.
# Usage: tools/wine-tests.sh [build folder]   (default build/windows)
# Exit code 0 only when every check passed; the last line sums them up.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/windows}" && pwd)"
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
winedump=/usr/lib/wine/winedump
export WINEDEBUG=-all
# The ANSI code page that Wine derives from the Unix locale: Windows-1252,
# which the suites' non-ASCII checks assume.
export LC_ALL=C.UTF-8
export WINEPREFIX="$build/wineprefix"
work="$build/wine-work"
tests="$root/tests/wine"
started=$SECONDS
passed=0
failed=0

CLSID='{8F529DE4-3370-45B6-B497-391A5F4EC2D4}'
LIBID='{74F71C57-7094-46E5-A344-CC15162227DE}'
XML_DOCUMENT_CLSID='{CFC399AF-D876-11D0-9C10-00C04FC99C8E}'
HKCR=HKEY_CLASSES_ROOT
ROOT_KEYS=("TypeLib\\$LIBID" 'Qiv.Xml' 'Calderway.ORN.Xml' "CLSID\\$CLSID")

pass() { passed=$((passed + 1)); echo "PASS $1"; }
fail() {
  failed=$((failed + 1))
  echo "FAIL $1"
  [[ $# -gt 1 && -n "$2" ]] && printf '%s\n' "$2" | sed 's/^/    /'
  return 0
}
# pass or fail by the status of a command; its output is shown on failure.
check() {
  local name="$1" output
  shift
  if output="$("$@" 2>&1)"; then pass "$name"; else fail "$name" "$output"; fi
}

# The Windows name of a Unix path (Wine's drive Z: is the root).
windows_path() { local path="Z:$1"; printf '%s' "${path//\//\\}"; }
# A Wine program's output with Unix line ends; its exit code is kept.
run_wine() {
  local output code
  output="$(timeout 120 "$wine" "$@" 2>/dev/null)"
  code=$?
  printf '%s' "${output//$'\r'/}"
  return $code
}
stop_wineserver() { "$wineserver" -k >/dev/null 2>&1 || true; }

module="$build/QivXml.dll"
document_module="$build/QivXmlDocument.dll"
module_win="$(windows_path "$module")"
document_module_win="$(windows_path "$document_module")"
typelib_win="$(windows_path "$build/QivXml.tlb")"
work_win="$(windows_path "$work")"

# --- the modules -------------------------------------------------------------

missing=()
for file in QivXml.dll QivXml.tlb QivXmlDocument.dll early_bound_client.exe; do
  [[ -f "$build/$file" ]] || missing+=("$file")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  fail "built modules" "missing in $build: ${missing[*]} (run tools/build-windows.sh)"
  echo "wine: $passed passed, $failed failed"
  exit 1
fi

exports_by_ordinal() {
  "$winedump" -j export "$module" | awk '$1 ~ /^[0-9A-F]+$/ && NF == 3 { print $2, $3 }'
}
check_exports() {
  local actual expected
  actual="$(exports_by_ordinal)"
  expected=$'1 DllGetClassObject\n2 DllCanUnloadNow\n3 DllRegisterServer\n4 DllUnregisterServer'
  [[ "$actual" == "$expected" ]] || { printf 'exports:\n%s\n' "$actual"; return 1; }
}
check "QivXml.dll exports its four entry points by ordinals 1 to 4" check_exports

# Wine, like Windows, has no mingw runtime DLLs: a module importing one
# does not load.
check_static_runtime() {
  local file imports status=0
  for file in "$build"/*.dll "$build"/*.exe; do
    imports="$("$winedump" -j import "$file" | awk '/^  offset [0-9A-Fa-f]+ / { print $3 }')"
    if grep -Eiq 'lib(stdc\+\+|gcc|winpthread)' <<< "$imports"; then
      echo "$(basename "$file") imports: $imports"
      status=1
    fi
  done
  return $status
}
check "no module imports a mingw runtime DLL" check_static_runtime

# --- a fresh prefix ------------------------------------------------------------

stop_wineserver
rm -rf "$WINEPREFIX" "$work"
mkdir -p "$work"
trap stop_wineserver EXIT
make_prefix() {
  # The overrides skip the Mono and Gecko installers, which the suites do
  # not need.
  WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot -i >/dev/null 2>&1 || return 1
  # Without a debugger entry a crashing program may exit 0.
  "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d '' /f \
    >/dev/null 2>&1 || return 1
  "$wineserver" -w
}
if ! check "a fresh Wine prefix" make_prefix; then
  echo "wine: $passed passed, $failed failed"
  exit 1
fi
# One server for the rest of the run: every program sees the same registry
# at once, and no program pays for starting Wine's services again.
"$wineserver" -p

regsvr32() { run_wine regsvr32 /s "$@" >/dev/null; }
registration_fails() { ! regsvr32 "$@"; }

# Runs one script suite with cscript; a suite passes when it exits 0 and
# ends with the line "DONE checks=N failures=0" (cscript exits 0 without a
# word on a script error). Script hosts have no include, so the suite runs
# as a copy with its language's shared checks (tests/wine/common/checks.*)
# appended: the suite's own lines keep their numbers, and the DONE line,
# which the checks file prints, comes only when the suite ran to its end.
# The copy runs from its own folder (cscript takes no Unix paths).
run_script_suite() {
  local script="$1" label="$2" output code done_line name combined
  name="$(basename "$script")"
  combined="$work/scripts/$(basename "$(dirname "$script")")/$name"
  mkdir -p "$(dirname "$combined")"
  cat "$script" "$tests/common/checks.${name##*.}" > "$combined" || { fail "$label" "cannot write $combined"; return; }
  output="$(cd "$(dirname "$combined")" && run_wine cscript //nologo "$name" "$work_win")"
  code=$?
  done_line="$(grep -E '^DONE checks=[0-9]+ failures=[0-9]+$' <<< "$output" | tail -n 1)"
  if [[ $code -eq 0 && "$done_line" =~ ^DONE\ checks=[1-9][0-9]*\ failures=0$ ]]; then
    pass "$label ($done_line)"
  else
    fail "$label" "exit code $code, ${done_line:-no DONE line}"$'\n'"$output"
  fi
}

# --- the helper object on Wine's own XML document component ---------------------

shopt -s nullglob
wine_xml_suites=("$tests"/wine_xml_component/*.js "$tests"/wine_xml_component/*.vbs)
script_suites=("$tests"/*.js "$tests"/*.vbs)
host_scripts=("$root"/tests/host/scripts/*.qx)
shopt -u nullglob
if [[ ${#wine_xml_suites[@]} -gt 0 ]]; then
  if regsvr32 "$module_win"; then
    for suite in "${wine_xml_suites[@]}"; do
      run_script_suite "$suite" "on Wine's XML document component: $(basename "$suite")"
    done
    regsvr32 /u "$module_win" || fail "regsvr32 /u QivXml.dll after the Wine component suite"
  else
    fail "regsvr32 QivXml.dll for the Wine component suite"
  fi
fi

# --- our XML document component in place of Wine's ----------------------------

check "regsvr32 QivXmlDocument.dll" regsvr32 "$document_module_win"
check_document_component() {
  local output
  output="$(run_wine reg query "HKCR\\CLSID\\$XML_DOCUMENT_CLSID\\InprocServer32" /ve)"
  grep -Fq "REG_SZ    $document_module_win" <<< "$output" || { echo "$output"; return 1; }
}
check "CLSID_XMLDocument is served by QivXmlDocument.dll" check_document_component

# --- registration ----------------------------------------------------------------

# reg query output as one sorted line per key ("K key") and per value
# ("V key | name | type | data").
flat_query() {
  awk -v FS='    ' '
    /^HKEY_/ { key = $0; print "K " key; next }
    /^    / { print "V " key " | " $2 " | " $3 " | " $4 }
  ' | sort
}
query_roots() {
  local key
  for key in "${ROOT_KEYS[@]}"; do
    run_wine reg query "$HKCR\\$key" /s
  done | flat_query
}
expected_entries() {
  local clsid_key="$HKCR\\CLSID\\$CLSID" typelib_key="$HKCR\\TypeLib\\$LIBID"
  {
    printf 'K %s\n' "$typelib_key" "$typelib_key\\1.0" "$typelib_key\\1.0\\0" "$typelib_key\\1.0\\0\\win32" \
      "$HKCR\\Qiv.Xml" "$HKCR\\Qiv.Xml\\CLSID" "$HKCR\\Calderway.ORN.Xml" "$HKCR\\Calderway.ORN.Xml\\CLSID" \
      "$clsid_key" "$clsid_key\\ProgID" "$clsid_key\\InprocServer32" "$clsid_key\\TypeLib"
    printf 'V %s | %s | REG_SZ | %s\n' \
      "$typelib_key" '(Default)' 'Q!IV XML Components' \
      "$typelib_key\\1.0\\0\\win32" '(Default)' "$typelib_win" \
      "$HKCR\\Qiv.Xml" '(Default)' 'Q!IV XML Helper Object' \
      "$HKCR\\Qiv.Xml\\CLSID" '(Default)' "$CLSID" \
      "$HKCR\\Calderway.ORN.Xml" '(Default)' 'Q!IV XML Helper Object' \
      "$HKCR\\Calderway.ORN.Xml\\CLSID" '(Default)' "$CLSID" \
      "$clsid_key" '(Default)' 'Q!IV XML Helper Object' \
      "$clsid_key\\ProgID" '(Default)' 'Calderway.ORN.Xml' \
      "$clsid_key\\InprocServer32" '(Default)' "$module_win" \
      "$clsid_key\\InprocServer32" 'ThreadingModel' 'Both' \
      "$clsid_key\\TypeLib" '(Default)' "$LIBID"
  } | sort
}
check_registered_entries() {
  local actual
  actual="$(query_roots)"
  [[ "$actual" == "$(expected_entries)" ]] || { diff <(expected_entries) <(printf '%s\n' "$actual"); return 1; }
}
check_no_entries() {
  local key status=0
  for key in "${ROOT_KEYS[@]}"; do
    if run_wine reg query "$HKCR\\$key" >/dev/null; then
      echo "left behind: $key"
      status=1
    fi
  done
  return $status
}

# The whole of HKEY_CLASSES_ROOT as sorted lines, one per key and one per
# value, each value with its key. Key names are compared without regard to
# case, as the registry does. Wine shows TypeLib a second time under
# Wow6432Node (one key shared by both views): the copy is folded into the
# original.
export_classes() {
  local file="$work/classes-$1.reg"
  run_wine reg export HKCR "$(windows_path "$file")" /y >/dev/null || return 1
  iconv -f UTF-16LE -t UTF-8 "$file" | tr -d '\r' | sed '1s/^\xEF\xBB\xBF//' | awk '
    /\\$/ { pending = pending substr($0, 1, length($0) - 1); next }
    { line = pending $0; pending = "" }
    line ~ /^\[/ { key = tolower(line); sub(/^\[hkey_classes_root\\wow6432node\\typelib\\/, "[hkey_classes_root\\typelib\\", key); print "K " key; next }
    line != "" && line !~ /^Windows Registry Editor/ { print "V " key " " line }
  ' | LC_ALL=C sort -u > "$work/classes-$1.lines"
}
# Lines added since the baseline must all belong to the component's four
# keys, nothing may be gone, and the four keys must be new.
check_only_component_keys_added() {
  local added removed foreign roots
  export_classes registered || return 1
  added="$(LC_ALL=C comm -13 "$work/classes-baseline.lines" "$work/classes-registered.lines")"
  removed="$(LC_ALL=C comm -23 "$work/classes-baseline.lines" "$work/classes-registered.lines")"
  roots="$(printf '%s|' "${ROOT_KEYS[@]}")"
  foreign="$(awk -v roots="${roots,,}" '
    BEGIN { n = split(roots, root, "|") }
    {
      key = substr($2, length("[hkey_classes_root\\") + 1); sub(/\].*$/, "", key)
      for (i = 1; i < n; ++i) if (key == root[i] || index(key, root[i] "\\") == 1) next
      print
    }' <<< "$added")"
  [[ -z "$removed" && -z "$foreign" && $(grep -c '^K' <<< "$added") -eq 12 && $(grep -c '^V' <<< "$added") -eq 11 ]] \
    && return 0
  printf 'added outside the component keys:\n%s\nremoved:\n%s\nadded:\n%s\n' "$foreign" "$removed" "$added"
  return 1
}
check_back_to_baseline() {
  export_classes "$1" || return 1
  diff "$work/classes-baseline.lines" "$work/classes-$1.lines"
}

renamed="$work/renamed/Renamed.dll"
mkdir -p "$(dirname "$renamed")"
cp "$module" "$renamed"
cp "$build/QivXml.tlb" "$(dirname "$renamed")/Renamed.tlb"
renamed_win="$(windows_path "$renamed")"

if check "baseline of HKEY_CLASSES_ROOT" export_classes baseline; then
  check "registry before registration holds no component key" check_no_entries
  check "regsvr32 QivXml.dll" regsvr32 "$module_win"
  check "registration writes exactly the component's keys and values" check_registered_entries
  check "registration changes nothing else in HKEY_CLASSES_ROOT" check_only_component_keys_added
  check "registering again" regsvr32 "$module_win"
  check "registering twice gives the entries of registering once" check_registered_entries
  # Registration finds its module by the name QivXml.dll.
  check "regsvr32 of the module under another name fails" registration_fails "$renamed_win"
  check "the failed registration changed nothing" check_registered_entries
  check "regsvr32 /u QivXml.dll" regsvr32 /u "$module_win"
  check "unregistration removes exactly what registration wrote" check_back_to_baseline unregistered
  # Unregistration needs neither the module's name nor its path.
  regsvr32 "$module_win"
  check "regsvr32 /u of the module under another name" regsvr32 /u "$renamed_win"
  check "which removes every component key too" check_no_entries
fi
check "regsvr32 QivXml.dll for the behaviour suites" regsvr32 "$module_win"

# --- script clients ----------------------------------------------------------------

for suite in "${script_suites[@]}"; do
  run_script_suite "$suite" "cscript $(basename "$suite")"
done
[[ ${#script_suites[@]} -gt 0 ]] || fail "script suites" "no tests/wine/*.js or *.vbs"

# --- the early-bound client -------------------------------------------------------

run_early_bound_client() {
  local output code
  # From the tests' folder: the type library must come through the registry.
  output="$(cd "$tests" && run_wine "$(windows_path "$build/early_bound_client.exe")" "$work_win")"
  code=$?
  if [[ $code -eq 0 && "$output" =~ DONE\ checks=[1-9][0-9]*\ failures=0$ ]]; then
    pass "early-bound client (${output##*$'\n'})"
  else
    fail "early-bound client" "exit code $code"$'\n'"$output"
  fi
}
run_early_bound_client

# --- the command-line host's scripts -----------------------------------------------

if [[ ! -f "$build/qivxml.exe" ]]; then
  echo "SKIP host scripts: qivxml.exe is not built"
elif [[ ${#host_scripts[@]} -eq 0 ]]; then
  echo "SKIP host scripts: no tests/host/scripts/*.qx"
else
  qivxml_win="$(windows_path "$build/qivxml.exe")"
  for script in "${host_scripts[@]}"; do
    name="$(basename "$script" .qx)"
    expected="${script%.qx}.expected"
    if [[ ! -f "$expected" ]]; then
      fail "qivxml run $name.qx" "no expected output $expected"
      continue
    fi
    # As the Linux test runs it: a fresh working folder, stdout, then stderr
    # and the exit code when there are any.
    folder="$work/host/$name"
    mkdir -p "$folder"
    (cd "$folder" && timeout 120 "$wine" "$qivxml_win" run "$(windows_path "$script")" >stdout.raw 2>stderr.raw)
    code=$?
    tr -d '\r' < "$folder/stdout.raw" > "$folder/actual.txt"
    if [[ -s "$folder/stderr.raw" ]]; then
      { printf -- '--- stderr\n'; tr -d '\r' < "$folder/stderr.raw"; } >> "$folder/actual.txt"
    fi
    [[ $code -eq 0 ]] || printf -- '--- exit %d\n' "$code" >> "$folder/actual.txt"
    if cmp -s "$expected" "$folder/actual.txt"; then
      pass "qivxml run $name.qx"
    else
      fail "qivxml run $name.qx" "$(diff -u "$expected" "$folder/actual.txt")"
    fi
  done
fi

echo "wine suite time: $((SECONDS - started)) s"
echo "wine: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
