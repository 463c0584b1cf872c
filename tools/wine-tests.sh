#!/usr/bin/env bash
# The Windows build's test suite under Wine, for both bitnesses (run
# tools/build-windows.sh first). In one fresh WoW64 prefix, where the 64-bit
# modules run as 64-bit processes and the 32-bit ones as 32-bit processes
# with the 32-bit registry view, it checks:
#   - the modules of each bitness: export ordinals, no import of a mingw
#     runtime DLL, stripped with a debug file in .debug/, a version resource
#     in each (read through the version API too) and the type library inside
#     QivXml.dll (the same library as QivXml.tlb);
#   - registration-free activation: qivxml.exe with an application manifest
#     and the two assembly manifests beside their modules, with nothing
#     registered;
#   - the type-library fallback of an unregistered module, which must load
#     the library without registering it: the registry stays as it was;
#   - the helper object on Wine's own XML document component, for what that
#     component can do (docs/wine-xml-component.md names the gaps);
#   - with our XML document component registered in place of Wine's: the
#     registry entries that regsvr32 writes and removes, key by key and value
#     by value in the bitness's view, then with the whole of
#     HKEY_CLASSES_ROOT in both views; registration from a folder whose name
#     the ANSI code page cannot hold, and of a module whose .tlb went away;
#   - the JScript and VBScript suites (tests/wine/*.js, *.vbs) under the
#     bitness's cscript, each with the shared checks of tests/wine/common/
#     appended;
#   - the early-bound client (method table, out parameters, unloading);
#   - the command-line host's scripts (tests/host/scripts/*.qx), whose output
#     must equal the expected output of the Linux build.
# Usage: tools/wine-tests.sh [build folder]   (default build/windows, which
#        holds x64/ and x86/)
# Exit code 0 only when every check passed; the last line sums them up.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
windows="$(cd "${1:-$root/build/windows}" && pwd)"
architectures=(x64 x86)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
winedump=/usr/lib/wine/winedump
# Reads the sections of both bitnesses' modules.
objdump=x86_64-w64-mingw32-objdump
export WINEDEBUG=-all
# The ANSI code page that Wine derives from the Unix locale: Windows-1252,
# which the suites' non-ASCII checks assume.
export LC_ALL=C.UTF-8
export WINEPREFIX="$windows/wineprefix"
work="$windows/wine-work"
tests="$root/tests/wine"
started=$SECONDS
passed=0
failed=0

CLSID='{8F529DE4-3370-45B6-B497-391A5F4EC2D4}'
LIBID='{74F71C57-7094-46E5-A344-CC15162227DE}'
XML_DOCUMENT_CLSID='{CFC399AF-D876-11D0-9C10-00C04FC99C8E}'
HKCR=HKEY_CLASSES_ROOT
ROOT_KEYS=("TypeLib\\$LIBID" 'Qiv.Xml' 'Calderway.ORN.Xml' "CLSID\\$CLSID")
MODULES=(QivXml.dll QivXmlDocument.dll qivxml.exe early_bound_client.exe module_resources.exe)
# A folder name outside Windows-1252.
CYRILLIC_FOLDER='Тест'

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
summary() {
  echo "wine suite time: $((SECONDS - started)) s"
  echo "wine: $passed passed, $failed failed"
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

# The settings of one bitness: its build folder and its system folder (the
# 32-bit programs of a WoW64 prefix live in syswow64), whose reg.exe sees the
# registry as that bitness's programs do.
use_architecture() {
  arch="$1"
  build="$windows/$arch"
  case "$arch" in
    x64) system_folder='C:\windows\system32' assembly_architecture=amd64 ;;
    x86) system_folder='C:\windows\syswow64' assembly_architecture=x86 ;;
  esac
  module="$build/QivXml.dll"
  document_module="$build/QivXmlDocument.dll"
  module_win="$(windows_path "$module")"
  document_module_win="$(windows_path "$document_module")"
  typelib_win="$(windows_path "$build/QivXml.tlb")"
  qivxml_win="$(windows_path "$build/qivxml.exe")"
  work_arch="$work/$arch"
  work_win="$(windows_path "$work_arch")"
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" 2>/dev/null)"
}

# --- the modules -------------------------------------------------------------

missing=()
for arch in "${architectures[@]}"; do
  use_architecture "$arch"
  for file in "${MODULES[@]}" QivXml.tlb Calderway.QivXml.manifest Calderway.QivXmlDocument.manifest; do
    [[ -f "$build/$file" ]] || missing+=("$arch/$file")
  done
done
if [[ ${#missing[@]} -gt 0 ]]; then
  fail "built modules" "missing in $windows: ${missing[*]} (run tools/build-windows.sh)"
  summary
  exit 1
fi

check_exports() {
  local actual expected
  actual="$("$winedump" -j export "$module" | awk '$1 ~ /^[0-9A-F]+$/ && NF == 3 { print $2, $3 }')"
  expected=$'1 DllGetClassObject\n2 DllCanUnloadNow\n3 DllRegisterServer\n4 DllUnregisterServer'
  [[ "$actual" == "$expected" ]] || { printf 'exports:\n%s\n' "$actual"; return 1; }
}
# Wine, like Windows, has no mingw runtime DLLs: a module importing one
# does not load.
check_static_runtime() {
  local file imports status=0
  for file in "${MODULES[@]}"; do
    imports="$("$winedump" -j import "$build/$file" | awk '/^  offset [0-9A-Fa-f]+ / { print $3 }')"
    if grep -Eiq 'lib(stdc\+\+|gcc|winpthread)' <<< "$imports"; then
      echo "$file imports: $imports"
      status=1
    fi
  done
  return $status
}
# A version resource in every module, and the type library as resource
# TYPELIB 1 in QivXml.dll, as winedump lists them.
check_resources() {
  local file resources status=0
  for file in "${MODULES[@]}"; do
    resources="$("$winedump" -j resource "$build/$file" | grep -E '^  [^ ].* Name=')"
    grep -q '^  VERSION Name=0001 ' <<< "$resources" || { echo "$file has no version resource"; status=1; }
    if [[ "$file" == QivXml.dll ]] && ! grep -q '^  L"TYPELIB" Name=0001 ' <<< "$resources"; then
      echo "$file has no TYPELIB 1: $resources"
      status=1
    fi
  done
  return $status
}
# Stripped: no DWARF sections left, a debug link to the file in .debug/,
# which holds them.
check_stripped() {
  local file sections status=0
  for file in "${MODULES[@]}"; do
    sections="$("$objdump" -h "$build/$file" | awk '$1 ~ /^[0-9]+$/ { print $2 }')"
    if grep -q '^\.debug_' <<< "$sections"; then echo "$file still holds debugging sections"; status=1; fi
    grep -qx '\.gnu_debuglink' <<< "$sections" || { echo "$file has no debug link"; status=1; }
    "$objdump" -h "$build/.debug/$file.debug" 2>/dev/null | grep -q ' \.debug_info ' ||
      { echo "no debugging information in $build/.debug/$file.debug"; status=1; }
  done
  return $status
}
for arch in "${architectures[@]}"; do
  use_architecture "$arch"
  check "[$arch] QivXml.dll exports its four entry points by ordinals 1 to 4" check_exports
  check "[$arch] no module imports a mingw runtime DLL" check_static_runtime
  check "[$arch] winedump shows a version resource in every module and TYPELIB 1 in QivXml.dll" check_resources
  check "[$arch] every module is stripped, with its debug file in .debug/" check_stripped
done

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
  # The 32-bit side needs wine32 (tools/install-deps.sh windows).
  [[ -f "$WINEPREFIX/drive_c/windows/syswow64/regsvr32.exe" ]] ||
    { echo "not a WoW64 prefix: no syswow64\\regsvr32.exe (is wine32:i386 installed?)"; return 1; }
}
if ! check "a fresh WoW64 Wine prefix" make_prefix; then
  summary
  exit 1
fi
# One server for the rest of the run: every program sees the same registry
# at once, and no program pays for starting Wine's services again.
"$wineserver" -p >/dev/null 2>&1 </dev/null

regsvr32() { run_wine "$system_folder\\regsvr32.exe" /s "$@" >/dev/null; }
reg() { run_wine "$system_folder\\reg.exe" "$@"; }
registration_fails() { ! regsvr32 "$@"; }

# --- the whole of HKEY_CLASSES_ROOT ---------------------------------------------

# HKEY_CLASSES_ROOT of both views as sorted lines, one per key ("K") and one
# per value ("V", with its key): the prefix's registry files, whose
# Software\Classes holds the machine's and the user's classes, the 32-bit
# view's under Wow6432Node. Key names are compared without regard to case,
# as the registry does; time stamps are left out. The server writes the
# files when it exits, so it is stopped here and started again.
classes_snapshot() {
  "$wineserver" -k >/dev/null 2>&1
  "$wineserver" -w
  awk '
    FNR == 1 { hive = FILENAME ~ /system\.reg$/ ? "machine" : "user"; inside = 0 }
    /^\[/ {
      key = substr($0, 2); sub(/\][ 0-9]*$/, "", key); key = tolower(key); gsub(/\\\\/, "\\", key)
      inside = key == "software\\classes" || index(key, "software\\classes\\") == 1
      if (inside) print "K " hive " " key
      pending = ""
      next
    }
    !inside || /^#/ { next }
    /\\$/ { pending = pending substr($0, 1, length($0) - 1); next }
    { line = pending $0; pending = ""; if (line != "") print "V " hive " " key " " line }
  ' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" | LC_ALL=C sort -u > "$work/classes-$1.lines"
  local status=$?
  "$wineserver" -p >/dev/null 2>&1 </dev/null
  return $status
}
# No difference from an earlier snapshot.
check_classes_equal() {
  classes_snapshot "$2" || return 1
  LC_ALL=C diff "$work/classes-$1.lines" "$work/classes-$2.lines"
}
# Lines added since the baseline must all belong to the component's four
# keys (in either view), nothing may be gone, and the four keys must be new.
# (The files leave out keys that hold only sub-keys, such as TypeLib's 1.0.)
check_only_component_keys_added() {
  local baseline="$1" name="$2" added removed foreign roots
  classes_snapshot "$name" || return 1
  added="$(LC_ALL=C comm -13 "$work/classes-$baseline.lines" "$work/classes-$name.lines")"
  removed="$(LC_ALL=C comm -23 "$work/classes-$baseline.lines" "$work/classes-$name.lines")"
  roots="$(printf '%s|' "${ROOT_KEYS[@]}")"
  foreign="$(awk -v roots="${roots,,}" '
    BEGIN { n = split(roots, root, "|") }
    {
      key = $3
      sub(/^software\\classes\\/, "", key)
      sub(/^wow6432node\\/, "", key)
      for (i = 1; i < n; ++i) if (key == root[i] || index(key, root[i] "\\") == 1) next
      print
    }' <<< "$added")"
  local key new_roots=0
  for key in "${ROOT_KEYS[@]}"; do
    grep -Fxq "K machine software\\classes\\${key,,}" <<< "$added" ||
      grep -Fxq "K machine software\\classes\\wow6432node\\${key,,}" <<< "$added" || continue
    new_roots=$((new_roots + 1))
  done
  [[ -z "$removed" && -z "$foreign" && $new_roots -eq ${#ROOT_KEYS[@]} ]] && return 0
  printf 'added outside the component keys:\n%s\nremoved:\n%s\nadded:\n%s\n' "$foreign" "$removed" "$added"
  return 1
}

# --- the component's keys in one view -----------------------------------------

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
    reg query "$HKCR\\$key" /s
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
    if reg query "$HKCR\\$key" >/dev/null; then
      echo "left behind: $key"
      status=1
    fi
  done
  return $status
}
# One value as the registry holds it, exactly: a key exported to a file in
# UTF-16, so characters outside the console's code page survive.
exported_value() {
  local key="$1" file="$work/value.reg"
  reg export "$key" "$(windows_path "$file")" /y >/dev/null || return 1
  iconv -f UTF-16LE -t UTF-8 "$file" | tr -d '\r' | sed -n 's/^@="\(.*\)"$/\1/p' | sed 's/\\\\/\\/g'
}

# --- the suites' runners --------------------------------------------------------

# Runs one script suite with the bitness's cscript; a suite passes when it
# exits 0 and ends with the line "DONE checks=N failures=0" (cscript exits 0
# without a word on a script error). Script hosts have no include, so the
# suite runs as a copy with its language's shared checks
# (tests/wine/common/checks.*) appended: the suite's own lines keep their
# numbers, and the DONE line, which the checks file prints, comes only when
# the suite ran to its end. The copy runs from its own folder (cscript takes
# no Unix paths).
run_script_suite() {
  local script="$1" label="$2" output code done_line name combined
  name="$(basename "$script")"
  combined="$work_arch/scripts/$(basename "$(dirname "$script")")/$name"
  mkdir -p "$(dirname "$combined")"
  cat "$script" "$tests/common/checks.${name##*.}" > "$combined" || { fail "$label" "cannot write $combined"; return; }
  output="$(cd "$(dirname "$combined")" && run_wine "$system_folder\\cscript.exe" //nologo "$name" "$work_win")"
  code=$?
  done_line="$(grep -E '^DONE checks=[0-9]+ failures=[0-9]+$' <<< "$output" | tail -n 1)"
  if [[ $code -eq 0 && "$done_line" =~ ^DONE\ checks=[1-9][0-9]*\ failures=0$ ]]; then
    pass "$label ($done_line)"
  else
    fail "$label" "exit code $code, ${done_line:-no DONE line}"$'\n'"$output"
  fi
}

# Runs one host script as the Linux test runs it: stdout, then stderr and
# the exit code when there are any, compared with the script's .expected
# file. The program runs in the given folder (by default a fresh one of its
# own) with the given options and those of the script's .options file; its
# output goes to a folder of its own. The script's path in messages reads
# as its file name alone.
run_host_script() {
  local label="$1" script="$2" program="$3" folder="$4" output code expected options=() script_win
  shift 4
  expected="${script%.qx}.expected"
  [[ -f "${script%.qx}.options" ]] && mapfile -t options < "${script%.qx}.options"
  script_win="$(windows_path "$script")"
  output="$work_arch/host-output/$(echo "$label" | tr -c 'A-Za-z0-9\n' '_')"
  mkdir -p "$output"
  if [[ -z "$folder" ]]; then
    folder="$output/working"
    mkdir -p "$folder"
  fi
  (cd "$folder" && timeout 120 "$wine" "$program" run "$@" "${options[@]}" "$script_win" \
     >"$output/stdout.raw" 2>"$output/stderr.raw")
  code=$?
  tr -d '\r' < "$output/stdout.raw" > "$output/actual.txt"
  if [[ -s "$output/stderr.raw" ]]; then
    local messages
    messages="$(tr -d '\r' < "$output/stderr.raw"; echo x)"
    messages="${messages%x}"
    { printf -- '--- stderr\n'; printf '%s' "${messages//"$script_win:"/"$(basename "$script"):"}"; } >> "$output/actual.txt"
  fi
  [[ $code -eq 0 ]] || printf -- '--- exit %d\n' "$code" >> "$output/actual.txt"
  if [[ ! -f "$expected" ]]; then
    fail "$label" "no expected output $expected"
  elif cmp -s "$expected" "$output/actual.txt"; then
    pass "$label"
  else
    fail "$label" "$(diff -u "$expected" "$output/actual.txt")"
  fi
}

shopt -s nullglob
wine_xml_suites=("$tests"/wine_xml_component/*.js "$tests"/wine_xml_component/*.vbs)
script_suites=("$tests"/*.js "$tests"/*.vbs)
host_scripts=("$root"/tests/host/scripts/*.qx)
shopt -u nullglob
# A script that calls the object through and through, for the runs that
# show that creation worked.
probe_script="$root/tests/host/scripts/scalars.qx"

# --- the modules through the platform's own readers ---------------------------------

# The version strings as the version API reads them: the same in every
# module but the description and the file name.
check_version_strings() {
  local output file status=0 expected
  output="$(cd "$build" && run_wine "$(windows_path "$build/module_resources.exe")" version "${MODULES[@]}")" ||
    { echo "$output"; return 1; }
  for file in "${MODULES[@]}"; do
    for expected in "FILEVERSION=$version" "PRODUCTVERSION=$version" "CompanyName=Calderway" \
                    "FileVersion=$version" "ProductVersion=$version" "ProductName=Q!IV XML Components" \
                    "OriginalFilename=$file" "InternalName=${file%.*}"; do
      grep -Fxq "$file: $expected" <<< "$output" || { echo "$file: no $expected"; status=1; }
    done
    grep -Eq "^$file: FileDescription=.+" <<< "$output" || { echo "$file: no description"; status=1; }
  done
  grep -Fxq "QivXml.dll: FileDescription=Q!IV XML Helper Object" <<< "$output" ||
    { echo "QivXml.dll: not described as the helper object"; status=1; }
  [[ $status -eq 0 ]] || echo "$output"
  return $status
}
check_embedded_type_library() {
  (cd "$build" && run_wine "$(windows_path "$build/module_resources.exe")" typelib QivXml.dll QivXml.tlb)
}
for arch in "${architectures[@]}"; do
  use_architecture "$arch"
  check "[$arch] the version API reads each module's version, company, product, description and file name" \
    check_version_strings
  check "[$arch] LoadTypeLibEx of QivXml.dll's own path gives the library of QivXml.tlb" check_embedded_type_library
done

check "HKEY_CLASSES_ROOT of the fresh prefix, both views" classes_snapshot pristine

# --- registration-free activation -----------------------------------------------

# A folder as a user deploys it without registration: the program with its
# application manifest, each module with its assembly manifest, and no .tlb
# (the library inside QivXml.dll serves).
deploy_registration_free() {
  local folder="$work_arch/registration-free" file
  rm -rf "$folder"
  mkdir -p "$folder"
  for file in qivxml.exe QivXml.dll Calderway.QivXml.manifest QivXmlDocument.dll Calderway.QivXmlDocument.manifest; do
    cp "$build/$file" "$folder/" || return 1
  done
  sed -e "s/@VERSION@/$version/g" -e "s/@ARCHITECTURE@/$assembly_architecture/g" \
    "$tests/registration_free/qivxml.exe.manifest.in" > "$folder/qivxml.exe.manifest"
}
# Without its application manifest the same program finds no class.
check_unknown_without_manifest() {
  local folder="$work_arch/registration-free" output code
  mv "$folder/qivxml.exe.manifest" "$folder/qivxml.exe.manifest.off"
  output="$(cd "$work_arch" && run_wine "$(windows_path "$folder/qivxml.exe")" run "$(windows_path "$probe_script")" 2>&1)"
  code=$?
  mv "$folder/qivxml.exe.manifest.off" "$folder/qivxml.exe.manifest"
  [[ $code -ne 0 ]] || { echo "created without a manifest: $output"; return 1; }
}

# In the fresh prefix, where nothing of ours is registered.
for arch in "${architectures[@]}"; do
  use_architecture "$arch"
  mkdir -p "$work_arch"
  check "[$arch] nothing of the component is registered" check_no_entries
  if check "[$arch] a registration-free deployment folder" deploy_registration_free; then
    run_host_script "[$arch] registration-free: qivxml run $(basename "$probe_script") by ProgID" "$probe_script" \
      "$(windows_path "$work_arch/registration-free/qivxml.exe")" ""
    check "[$arch] without the application manifest the class is not found" check_unknown_without_manifest
  fi
done
check "registration-free activation registered nothing, in either view" check_classes_equal pristine registration-free

# --- the helper object on Wine's own XML document component ---------------------

# (Wine's script host registers its own type library when it first runs:
# the snapshots to compare with come after this.)

for arch in "${architectures[@]}"; do
  use_architecture "$arch"
  [[ ${#wine_xml_suites[@]} -gt 0 ]] || break
  if regsvr32 "$module_win"; then
    for suite in "${wine_xml_suites[@]}"; do
      run_script_suite "$suite" "[$arch] on Wine's XML document component: $(basename "$suite")"
    done
    regsvr32 /u "$module_win" || fail "[$arch] regsvr32 /u QivXml.dll after the Wine component suite"
  else
    fail "[$arch] regsvr32 QivXml.dll for the Wine component suite"
  fi
done

# --- our XML document component in place of Wine's ----------------------------

check_document_component() {
  local output
  output="$(reg query "HKCR\\CLSID\\$XML_DOCUMENT_CLSID\\InprocServer32" /ve)"
  grep -Fq "REG_SZ    $document_module_win" <<< "$output" || { echo "$output"; return 1; }
}
for arch in "${architectures[@]}"; do
  use_architecture "$arch"
  check "[$arch] regsvr32 QivXmlDocument.dll" regsvr32 "$document_module_win"
  check "[$arch] CLSID_XMLDocument is served by QivXmlDocument.dll" check_document_component
done
check "HKEY_CLASSES_ROOT before the component's registration, both views" classes_snapshot before-registration

# --- the unregistered module's type library -----------------------------------------

# A module copied into a folder of its own with a copy of the host, so that
# no search for a bare file name finds the build folder's QivXml.tlb; with
# its .tlb beside it when asked for.
copy_module_with_host() {
  local folder="$work_arch/$1"
  rm -rf "$folder" && mkdir -p "$folder" && cp "$module" "$build/qivxml.exe" "$folder/" || return 1
  [[ "${2:-}" != with-tlb ]] || cp "$build/QivXml.tlb" "$folder/"
}

# Unregistered: a module with no .tlb anywhere, then from the module's own
# folder, where the working folder holds QivXml.tlb too. Neither may write
# into the registry.
for arch in "${architectures[@]}"; do
  use_architecture "$arch"
  copy_module_with_host lone
  run_host_script "[$arch] unregistered: qivxml run --module of a module with no .tlb anywhere" "$probe_script" \
    "$(windows_path "$work_arch/lone/qivxml.exe")" "" --module "$(windows_path "$work_arch/lone/QivXml.dll")"
  run_host_script "[$arch] unregistered: qivxml run --module, working in the module's folder" "$probe_script" \
    "$qivxml_win" "$build" --module "$module_win"
done
# Wine's heap checks every heap block on every heap call: a write after a
# free or past an end shows up as "err:heap", wherever it happened.
check_under_heap_checking() {
  local script="$1" folder="$work_arch/heap-checked" output
  shift
  rm -rf "$folder" && mkdir -p "$folder"
  output="$(cd "$folder" && WINEDEBUG=err+heap,+heap timeout 300 "$wine" "$qivxml_win" run "$@" \
              "$(windows_path "$script")" 2>&1 >/dev/null)"
  local code=$?
  if grep -q 'err:heap' <<< "$output"; then grep 'err:heap' <<< "$output" | head -5; return 1; fi
  [[ $code -eq 0 ]] || { echo "exit code $code"; grep -v ':trace:' <<< "$output" | head -20; return 1; }
}
for arch in "${architectures[@]}"; do
  use_architecture "$arch"
  check "[$arch] qivxml run --module every_method.qx under Wine's heap checking" \
    check_under_heap_checking "$root/tests/host/scripts/every_method.qx" --keep-going --module "$module_win"
done
check "the unregistered modules' type-library loads registered nothing, in either view" \
  check_classes_equal before-registration after-fallback

# --- registration ----------------------------------------------------------------

# A module used once unregistered from its own folder, registered,
# unregistered, then registered again after its .tlb went away: the library
# inside the module serves, whatever the first use did.
check_moved_type_library() {
  local folder="$work_arch/moved" output
  copy_module_with_host moved with-tlb || return 1
  output="$(cd "$folder" && run_wine "$(windows_path "$folder/qivxml.exe")" run --keep-going \
              --module "$(windows_path "$folder/QivXml.dll")" "$(windows_path "$probe_script")" 2>&1)" ||
    { echo "unregistered run: $output"; return 1; }
  regsvr32 "$(windows_path "$folder/QivXml.dll")" && regsvr32 /u "$(windows_path "$folder/QivXml.dll")" ||
    { echo "regsvr32 and regsvr32 /u failed"; return 1; }
  rm "$folder/QivXml.tlb"
  regsvr32 "$(windows_path "$folder/QivXml.dll")" || { echo "regsvr32 after the .tlb went failed"; return 1; }
}
# A folder whose name the ANSI code page cannot hold: the registry names the
# module and its type library by their true paths.
cyrillic_module_win() { printf 'C:\\%s\\%s\\QivXml.dll' "$CYRILLIC_FOLDER" "$arch"; }
check_cyrillic_registration() {
  local folder="$WINEPREFIX/drive_c/$CYRILLIC_FOLDER/$arch" module_path typelib_path actual
  mkdir -p "$folder" && cp "$module" "$build/QivXml.tlb" "$folder/" || return 1
  module_path="$(cyrillic_module_win)"
  typelib_path="${module_path%.dll}.tlb"
  regsvr32 "$module_path" || { echo "regsvr32 failed"; return 1; }
  actual="$(exported_value "$HKCR\\CLSID\\$CLSID\\InprocServer32")"
  [[ "$actual" == "$module_path" ]] || { echo "InprocServer32: $actual, expected $module_path"; return 1; }
  actual="$(exported_value "$HKCR\\TypeLib\\$LIBID\\1.0\\0\\win32")"
  [[ "$actual" == "$typelib_path" ]] || { echo "win32: $actual, expected $typelib_path"; return 1; }
}

renamed_win() { windows_path "$work_arch/renamed/Renamed.dll"; }
for arch in "${architectures[@]}"; do
  use_architecture "$arch"
  mkdir -p "$work_arch/renamed"
  cp "$module" "$work_arch/renamed/Renamed.dll"
  cp "$build/QivXml.tlb" "$work_arch/renamed/Renamed.tlb"

  check "[$arch] registry before registration holds no component key" check_no_entries
  check "[$arch] regsvr32 QivXml.dll" regsvr32 "$module_win"
  check "[$arch] registration writes exactly the component's keys and values" check_registered_entries
  check "[$arch] registration changes nothing else in HKEY_CLASSES_ROOT, in either view" \
    check_only_component_keys_added before-registration "registered-$arch"
  check "[$arch] registering again" regsvr32 "$module_win"
  check "[$arch] registering twice gives the entries of registering once" check_registered_entries
  # Registration finds its module by the name QivXml.dll.
  check "[$arch] regsvr32 of the module under another name fails" registration_fails "$(renamed_win)"
  check "[$arch] the failed registration changed nothing" check_registered_entries
  check "[$arch] regsvr32 /u QivXml.dll" regsvr32 /u "$module_win"
  check "[$arch] unregistration removes exactly what registration wrote, in both views" \
    check_classes_equal before-registration "unregistered-$arch"
  # Unregistration needs neither the module's name nor its path.
  regsvr32 "$module_win"
  check "[$arch] regsvr32 /u of the module under another name" regsvr32 /u "$(renamed_win)"
  check "[$arch] which removes every component key too" check_no_entries

  if check "[$arch] a module used unregistered, registered, unregistered, then registered without its .tlb" \
    check_moved_type_library; then
    run_host_script "[$arch] which still creates the object by ProgID" "$probe_script" \
      "$(windows_path "$work_arch/moved/qivxml.exe")" ""
    regsvr32 /u "$(windows_path "$work_arch/moved/QivXml.dll")"
  fi
  if check "[$arch] regsvr32 from C:\\$CYRILLIC_FOLDER registers the module's true path" check_cyrillic_registration; then
    run_host_script "[$arch] which creates the object by ProgID" "$probe_script" "$qivxml_win" ""
  fi
  regsvr32 /u "$(cyrillic_module_win)"
  check "[$arch] after those, no component key is left" check_no_entries
done
check "after regsvr32 and regsvr32 /u of every module, HKEY_CLASSES_ROOT is as before, in both views" \
  check_classes_equal before-registration after-registration

# --- the behaviour suites -----------------------------------------------------------

run_early_bound_client() {
  local output code
  # From the tests' folder: the type library must come through the registry.
  output="$(cd "$tests" && run_wine "$(windows_path "$build/early_bound_client.exe")" "$work_win")"
  code=$?
  if [[ $code -eq 0 && "$output" =~ DONE\ checks=[1-9][0-9]*\ failures=0$ ]]; then
    pass "[$arch] early-bound client (${output##*$'\n'})"
  else
    fail "[$arch] early-bound client" "exit code $code"$'\n'"$output"
  fi
}

for arch in "${architectures[@]}"; do
  use_architecture "$arch"
  if ! check "[$arch] regsvr32 QivXml.dll for the behaviour suites" regsvr32 "$module_win"; then
    continue
  fi
  for suite in "${script_suites[@]}"; do
    run_script_suite "$suite" "[$arch] cscript $(basename "$suite")"
  done
  [[ ${#script_suites[@]} -gt 0 ]] || fail "[$arch] script suites" "no tests/wine/*.js or *.vbs"
  run_early_bound_client
  [[ ${#host_scripts[@]} -gt 0 ]] || fail "[$arch] host scripts" "no tests/host/scripts/*.qx"
  for script in "${host_scripts[@]}"; do
    run_host_script "[$arch] qivxml run $(basename "$script")" "$script" "$qivxml_win" ""
  done
  check "[$arch] regsvr32 /u QivXml.dll after the behaviour suites" regsvr32 /u "$module_win"
done
check "after every suite of both bitnesses, HKEY_CLASSES_ROOT is as before registration, in both views" \
  check_classes_equal before-registration after-suites

summary
[[ $failed -eq 0 ]]
