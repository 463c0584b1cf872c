#!/usr/bin/env bash
# The command line as a user scripts it, one case a row: the command, the
# exit code it must give, a pattern its standard output must match in full
# (grep -E over the whole output, lines joined by "|"), and a pattern that
# its standard error must contain. Every call must come back at once.
#   command_line_cases.sh QIVXML WORK_FOLDER [MANUAL_PAGE]
set -uo pipefail
qivxml="$1" work="$2" manual="${3:-}"
here="$(cd "$(dirname "$0")" && pwd)"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
export QIV_REGISTRY_FILE="$work/registry.reg"
passed=0 failed=0

# check NAME EXIT STDOUT STDERR -- COMMAND... [< INPUT]
# STDOUT "" means no output at all; "*" means any. The command reads what
# the call of check is given on standard input, nothing by default.
exec < /dev/null
check() {
  local name="$1" code="$2" out="$3" err="$4"
  shift 4
  [[ "$1" == "--" ]] && shift
  # "q" stands for the program under test.
  [[ "$1" == q ]] && set -- "$qivxml" "${@:2}"
  local actual_out actual_err actual_code joined
  actual_out="$(timeout 30 "$@" 2> err.txt)"
  actual_code=$?
  actual_err="$(cat err.txt)"
  joined="$(printf '%s' "$actual_out" | tr '\n' '|')"
  local problem=""
  [[ "$actual_code" == "$code" ]] || problem+="exit $actual_code, expected $code; "
  if [[ "$out" == "" ]]; then
    [[ -z "$actual_out" ]] || problem+="printed output; "
  elif [[ "$out" != "*" ]]; then
    grep -Eqx -- "$out" <<< "$joined" || problem+="output did not match; "
  fi
  if [[ -n "$err" ]]; then
    grep -Eq -- "$err" <<< "$actual_err" || problem+="stderr did not say /$err/; "
  fi
  if [[ -z "$problem" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s: %s\n  command: %s\n  stdout: %s\n  stderr: %s\n' "$name" "$problem" "$*" "$joined" "$actual_err"
  fi
}
q() { "$qivxml" "$@"; }  # for the fixture

# A document with a string that needs escaping, a number, elements, an array.
"$qivxml" register > register.out || { echo "register failed"; exit 1; }
printf 'SetString "Top.Name" "a\\"b\\tc"\nSetLong "Top.Age" 36\nSetCount "Points" 3\n' > make.qx
printf 'SetDoubleArray "Points" 0 0 3 r8[1.5, 2.5, 3.5]\nSaveToFile "doc.xml"\n' >> make.qx
q run make.qx > /dev/null || { echo "the fixture was not made"; exit 1; }
cp doc.xml pristine.xml
fresh() { cp pristine.xml doc.xml; }
printf 'SetLong "A" 1\nSetLnog "A" 2\nSaveToFile "never.xml"\n' > misspelt.qx
printf 'SetLong "A" 1\nGetLong "Missing"\nSetLong "B" 2\n' > failing.qx
printf 'GetLong $nowhere\n' > unkept.qx
mkdir folder.qx
printf 'X' > notxml.xml

# --- register, and the registry named --------------------------------------
check "register names its registry file" 0 '.*registered in the registry file .*registry.reg\.' "" -- \
  cat register.out
echo 'not a registry' > broken.reg
check "an unusable registry file is named" 1 "" "broken.reg" -- env QIV_REGISTRY_FILE="$work/broken.reg" "$qivxml" get doc.xml Top.Age
check "register into an unusable registry file names it" 1 "" "broken.reg cannot be used" -- \
  env QIV_REGISTRY_FILE="$work/broken.reg" "$qivxml" register

# --- raw values, the escaped form behind an option ---------------------------
check "get prints the raw string" 0 $'a"b\tc' "" -- q get doc.xml Top.Name
check "get --escaped prints the escaped form" 0 'a\\"b\\tc' "" -- q get --escaped doc.xml Top.Name
check "get -e is --escaped" 0 'a\\"b\\tc' "" -- q get -e doc.xml Top.Name
printf 'LoadFromFile "doc.xml"\nGetString "Top.Name"\n' > read.qx
check "run prints strings escaped" 0 'LoadFromFile: S_OK\|GetString: S_OK = "a\\"b\\tc"' "" -- q run - < read.qx
check "run -q prints no line per call" 0 "" "" -- q run -q read.qx

# --- a run that fails loudly --------------------------------------------------
check "run stops at a failing call and exits 1" 1 'SetLong: S_OK\|GetLong: E_FAIL' \
  '^failing.qx:2:1: GetLong failed: .*\(E_FAIL\)$' -- q run failing.qx
check "run --keep-going runs every call and exits 0" 0 'SetLong: S_OK\|GetLong: E_FAIL\|SetLong: S_OK' "" -- \
  q run --keep-going failing.qx
check "run -k is --keep-going" 0 '.*' "" -- q run -k failing.qx
check "a misspelt method stops the script before any call, with a suggestion" 2 "" \
  '^misspelt.qx:2:1: the helper object has no method SetLnog \(did you mean SetLong\?\)$' -- q run misspelt.qx
[[ ! -e never.xml ]] || { echo "FAIL a call ran before the unknown method was found"; failed=$((failed + 1)); }
check "an element no line keeps is found before the run" 2 "" '^unkept.qx:1:9: no earlier line keeps' -- q run unkept.qx
echo 'SetLong "A' > unterminated.qx
check "a bad line reads FILE:LINE:COLUMN" 2 "" '^<stdin>:1:11: unterminated string$' -- q run < unterminated.qx
check "run of a folder fails with the reason" 1 "" 'cannot read the script folder.qx: ' -- q run folder.qx
check "run of a missing script gives the system's reason" 1 "" 'cannot read the script none.qx: No such file' -- q run none.qx

# --- conventional options -----------------------------------------------------
check "--version" 0 'qivxml [0-9]+(\.[0-9]+)*' "" -- q --version
check "--opt=value" 0 '36' "" -- q get --type=long doc.xml Top.Age
check "-t value" 0 '36' "" -- q get -t long doc.xml Top.Age
check "an unknown option is named" 2 "" "unknown option '--colour'" -- q get --colour doc.xml Top.Age
check "an unknown short option is named" 2 "" "unknown option '-z'" -- q get -z doc.xml Top.Age
check "an unknown top-level option is named" 2 "" "unknown option '--frobnicate'" -- q --frobnicate
check "an option missing its value" 2 "" "option '--type' needs a value" -- q get doc.xml Top.Age --type
check "a flag given a value" 2 "" "option '--json' takes no value" -- q get --json=yes doc.xml Top.Age
check "an unknown type" 2 "" "unknown type 'long long'" -- q get --type 'long long' doc.xml Top.Age
check "too many operands" 2 "" "expected FILE PATH" -- q get doc.xml Top.Age extra
fresh
check "-- lets -h be stored" 0 "" "" -- q set -q doc.xml Top.Flag -- -h
check "and read back" 0 '-h' "" -- q get doc.xml Top.Flag
check "a negative number is a value, not an option" 0 "" "" -- q set -q --type long doc.xml Top.Age -5
check "and reads back" 0 '-5' "" -- q get --type long doc.xml Top.Age
check "-h anywhere before -- asks for help" 0 'usage: qivxml set .*' "" -- q set doc.xml Top.Flag -h
check "-q prints nothing" 0 "" "" -- q get -q doc.xml Top.Name
check "-q on set prints nothing" 0 "" "" -- q set -q doc.xml Top.Name x
check "set confirms without -q" 0 'set Top.Name = y in doc.xml' "" -- q set doc.xml Top.Name y

# --- "-" for standard input and output ------------------------------------------
fresh
check "set - reads standard input and writes standard output" 0 '<\?xml.*<Added>1</Added>.*' "" -- \
  q set - Added 1 < doc.xml
[[ ! -e ./- ]] || { echo "FAIL a file named - was made"; failed=$((failed + 1)); }
check "set - on empty input starts a new document" 0 '.*<DOCUMENT>.*<A>1</A>.*</DOCUMENT>  ' "" -- q set - A 1
check "show - reads standard input" 0 '.*<Age>36</Age>.*' "" -- q show - < doc.xml
check "get - reads standard input" 0 '36' "" -- q get --type long - Top.Age < doc.xml
check "delete - writes standard output" 0 '.*<Name ENCODED.*' "" -- q delete - Top.Age < doc.xml
check "list - of empty input fails: no document" 1 "" "cannot load standard input" -- q list -
check "set /dev/stdout fails at once instead of hanging" 1 "" "device or a pipe.*use - for standard input" -- \
  q set /dev/stdout A 1
check "show of a folder says so" 1 "" "cannot load folder.qx: it is a folder" -- q show folder.qx

# --- list, --json, delete, arrays, the decoded view -----------------------------
fresh
check "list: every value path with its stored form" 0 \
  'Top\.Name	encoded\|Top\.Age	plain\|Points	array 3\|Points\[0\]	plain\|Points\[1\]	plain\|Points\[2\]	plain' "" -- \
  q list doc.xml
check "list --json decodes the values" 0 \
  '\[\{"path": "Top.Name", "form": "encoded", "value": "a\\"b\\tc"\},\| \{"path": "Top.Age", "form": "plain", "value": "36"\},\| \{"path": "Points", "form": "array", "count": 3, "value": \["1.5", "2.5", "3.5"\]\},.*' \
  "" -- q list --json doc.xml
check "get --json of a string" 0 '"a\\"b\\tc"' "" -- q get --json doc.xml Top.Name
check "get --json of a number" 0 '36' "" -- q get --json --type long doc.xml Top.Age
check "show --json: the values as one object" 0 \
  '\{"Top": \{"Name": "a\\"b\\tc", "Age": "36"\}, "Points": \["1.5", "2.5", "3.5"\]\}' "" -- q show --json doc.xml
check "show --decoded shows encoded strings as their text" 0 $'.*<Name>a"b\tc</Name>.*' "" -- q show --decoded doc.xml
check "show --decoded leaves the file as it was" 0 "" "" -- cmp doc.xml pristine.xml
check "show keeps the stored form" 0 '.*<Name ENCODED="YES">YSJiCWM=</Name>.*' "" -- q show doc.xml
check "get of an array item" 0 '2.5' "" -- q get doc.xml 'Points[1]'
check "get of a whole array, one item a line" 0 '1.5\|2.5\|3.5' "" -- q get doc.xml Points
check "get --json of a whole array of doubles" 0 '\[1.5, 2.5, 3.5\]' "" -- q get --json --type double doc.xml Points
check "set of an array item" 0 "" "" -- q set -q --type double doc.xml 'Points[2]' 9.5
check "reads back" 0 '1.5\|2.5\|9.500000' "" -- q get doc.xml Points
check "set of an item beyond the count is refused" 1 "" "the array Points has 3 items" -- q set doc.xml 'Points[3]' 1
check "set of a whole array" 0 "" "" -- q set -q --array --type long doc.xml Points 4 5
check "reads back with its new count" 0 '4\|5' "" -- q get doc.xml Points
check "set --array of strings encodes what needs it" 0 "" "" -- q set -q --array doc.xml Names 'x y' $'tab\there'
check "and reads back decoded" 0 $'\\["x y", "tab\\\\there"\\]' "" -- q get --json doc.xml Names
check "set --array of a bad number names the item" 1 "" "item 1 'two' is not a long" -- \
  q set --array --type long doc.xml Points 1 two
check "set of a whole array without --array is refused" 1 "" "is an array of 2 items" -- q set doc.xml Points 1
check "set --array needs a name below the root" 2 "" "--array takes the name" -- q set --array doc.xml A.B 1
check "delete PATH" 0 'deleted Top.Age from doc.xml' "" -- q delete doc.xml Top.Age
check "which is gone" 3 "" "no value at Top.Age" -- q get doc.xml Top.Age
check "delete of a missing path" 3 "" "no value at Top.Nothing in doc.xml" -- q delete doc.xml Top.Nothing
check "delete of an array item is refused" 1 "" "item of the array Points" -- q delete doc.xml 'Points[0]'
check "delete of the root is refused" 1 "" "root" -- q delete doc.xml .
check "delete of a whole array" 0 "" "" -- q delete -q doc.xml Points
check "leaves no trace of it" 0 'Top\.Name	encoded\|Names	array 2\|Names\[0\]	plain\|Names\[1\]	encoded' "" -- q list doc.xml

# --- plain messages and exit codes ------------------------------------------------
fresh
check "a missing folder is named" 1 "" "cannot save no/such/doc.xml: the folder no/such does not exist" -- \
  q set no/such/doc.xml A 1
check "a path holding elements" 1 "" "cannot store at Top: it holds elements, not a value" -- q set doc.xml Top X
check "get of a path holding elements" 1 "" "Top holds elements, not a value" -- q get doc.xml Top
check "no value at the path: exit 3" 3 "" "no value at Top.Nope in doc.xml" -- q get doc.xml Top.Nope
check "a load error: exit 1, named" 1 "" "cannot load notxml.xml: line 1" -- q get notxml.xml A
check "a missing file: exit 1" 1 "" "cannot load none.xml: there is no such file" -- q get none.xml A
check "a value that is no number" 1 "" "cannot read Top.Name as long: .*DISP_E_TYPEMISMATCH" -- q get -t long doc.xml Top.Name
check "no command: usage" 2 "" "usage: qivxml" -- q
check "an unknown command" 2 "" "unknown command 'frob'" -- q frob
check "--help documents the exit codes" 0 '.*EXIT STATUS\|  0\|      Success\..*  3\|      No value.*' "" -- q --help
check "a command's help names its options and the exit codes" 0 'usage: qivxml get .*--escaped.*exit status:.*' "" -- \
  q get --help
check "help COMMAND is COMMAND --help" 0 'usage: qivxml list .*' "" -- q help list
check "the demo's failing calls are part of the tour" 0 '.*GetString: E_FAIL.*Demo complete\.' "" -- q demo

# --- beyond ASCII ---------------------------------------------------------------------
# Values beyond ASCII, as far as the system's code page holds them: under
# windows-1252, é is kept and € too.
fresh
check "set of a value beyond ASCII" 0 "" "" -- q set -q doc.xml Word 'café €'
check "get prints it raw, in UTF-8" 0 'café €' "" -- q get doc.xml Word
check "get --escaped prints the run form" 0 'caf\\xE9 \\u20AC' "" -- q get --escaped doc.xml Word
check "get --json keeps it as UTF-8" 0 '"café €"' "" -- q get --json doc.xml Word
check "list shows it encoded" 0 '.*Word	encoded' "" -- q list doc.xml

# Under a UTF-8 locale the code page is UTF-8: text beyond windows-1252
# survives, and a file named in UTF-8 is updated in place, not beside itself.
fresh
utf8=(env -u QIV_ANSI_CODE_PAGE LC_ALL=C.UTF-8 "$qivxml")
check "UTF-8: set of a value beyond windows-1252" 0 "" "" -- "${utf8[@]}" set -q doc.xml U.J '日本'
check "UTF-8: get prints it back" 0 '日本' "" -- "${utf8[@]}" get doc.xml U.J
check "UTF-8: get --json keeps it" 0 '"日本"' "" -- "${utf8[@]}" get --json doc.xml U.J
check "UTF-8: a new file named beyond ASCII" 0 "" "" -- "${utf8[@]}" set -q naïve.xml A.B first
check "UTF-8: that file updated in place" 0 "" "" -- "${utf8[@]}" set -q naïve.xml A.C 'é'
check "UTF-8: one file holds both values" 0 'A\.B	plain\|A\.C	encoded' "" -- "${utf8[@]}" list naïve.xml
check "UTF-8: no second file beside it" 0 'naïve\.xml' "" -- bash -c 'ls -1 | grep "^na.*ve\.xml$"'

# --- the manual page and the completion -----------------------------------------------
if [[ -n "$manual" ]]; then
  check "the manual page is made from the help text" 0 '.*EXIT STATUS.*No value.*' "" -- \
    env MANWIDTH=100 man -l "$manual"
  check "the manual page documents every command" 0 '.*register.*run.*show.*list.*get.*set.*delete.*' "" -- \
    env MANWIDTH=100 man -l "$manual"
fi
completion="$here/../../host/completion/qivxml.bash"
check "completion of commands" 0 'list' "" -- \
  bash -c 'source "$1"; COMP_WORDS=(qivxml li); COMP_CWORD=1; _qivxml; echo "${COMPREPLY[*]}"' _ "$completion"
check "completion of a command's options" 0 '--escaped' "" -- \
  bash -c 'source "$1"; COMP_WORDS=(qivxml get --es); COMP_CWORD=2; _qivxml; echo "${COMPREPLY[*]}"' _ "$completion"

"$qivxml" unregister -q
echo "command line cases: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
