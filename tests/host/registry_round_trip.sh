#!/usr/bin/env bash
# qivxml register, run by ProgID through the registry, unregister; then the
# registry file must hold none of the component's keys.
set -euo pipefail
qivxml="$1" script="$2" work="$3"
rm -rf "$work" && mkdir -p "$work" && cd "$work"
export QIV_REGISTRY_FILE="$work/registry.reg"

"$qivxml" register
grep -qi 'Qiv.Xml' "$QIV_REGISTRY_FILE" || { echo "registration wrote no ProgID"; exit 1; }
"$qivxml" run --keep-going --progid Calderway.ORN.Xml "$script" > by-progid.out
"$qivxml" run --keep-going "$script" > by-default-progid.out
cmp by-progid.out by-default-progid.out
grep -q '^SetLong: S_OK' by-progid.out || { echo "the script did not run"; exit 1; }
"$qivxml" unregister
for key in 'Qiv.Xml' 'Calderway.ORN.Xml' '8F529DE4-3370-45B6-B497-391A5F4EC2D4' '74F71C57-7094-46E5-A344-CC15162227DE'; do
  if grep -qi -- "$key" "$QIV_REGISTRY_FILE"; then echo "left behind: $key"; cat "$QIV_REGISTRY_FILE"; exit 1; fi
done
# Without registration the host says so and names the fix.
if "$qivxml" run "$script" > /dev/null 2> unregistered.err; then echo "ran without registration"; exit 1; fi
grep -q 'qivxml register' unregistered.err
echo "registry round trip: ok"
