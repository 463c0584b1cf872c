#!/usr/bin/env bash
# The host on what it cannot do: a registry file or folder it may not
# change makes `unregister` say which entries stayed and fail; `show` on a
# FIFO or an endless device fails at once with a message.
set -euo pipefail
qivxml="$1" work="$2"
rm -rf "$work" && mkdir -p "$work" && cd "$work"
export QIV_REGISTRY_FILE="$work/registry.reg"
fail() { echo "$*"; exit 1; }
# A hang is a failure too: these calls must come back at once.
bounded() { timeout 60 "$@"; }

# A read-only registry file: nothing is removed, and the host says so.
"$qivxml" register > /dev/null
chmod 0444 "$QIV_REGISTRY_FILE"
cp "$QIV_REGISTRY_FILE" before.reg
if bounded "$qivxml" unregister > ro.out 2> ro.err; then fail "unregister of a read-only registry succeeded"; fi
grep -q 'unregistered' ro.out && fail "unregister claimed success: $(cat ro.out)"
grep -q 'still in the registry' ro.err || fail "unregister did not name what stayed: $(cat ro.err)"
grep -q 'Qiv.Xml' ro.err || fail "unregister did not name the ProgID: $(cat ro.err)"
cmp before.reg "$QIV_REGISTRY_FILE" || fail "the read-only registry file changed"
chmod 0644 "$QIV_REGISTRY_FILE"
"$qivxml" unregister > /dev/null

# A folder the user may not write: the same, as another user, who must be
# able to run the host and read the module from where they were built.
nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
module="$(dirname "$qivxml")/QivXml.so"
if [[ "$(id -u)" != 0 ]]; then
  echo "skipped the read-only folder: needs root, to act as the user nobody"
elif ! "${nobody[@]}" test -x "$qivxml" -a -r "$module"; then
  echo "skipped the read-only folder: the user nobody cannot reach $qivxml"
else
  locked="$(mktemp -d)"
  trap 'rm -rf "$locked"' EXIT
  chmod 0755 "$locked"
  export QIV_REGISTRY_FILE="$locked/registry.reg"
  "$qivxml" register > /dev/null
  chmod 0666 "$QIV_REGISTRY_FILE"
  if bounded "${nobody[@]}" "$qivxml" unregister > lf.out 2> lf.err; then
    fail "unregister in a read-only folder succeeded: $(cat lf.out)"
  fi
  grep -q 'still in the registry' lf.err || fail "unregister did not name what stayed: $(cat lf.err)"
  grep -qi 'Qiv.Xml' "$QIV_REGISTRY_FILE" || fail "the entries went"
  export QIV_REGISTRY_FILE="$work/registry.reg"
fi

# Files that are not regular files.
mkfifo pipe
exec 3<> pipe  # a peer holding both ends: a blocking open or read would wait on it
for name in pipe /dev/zero /dev/urandom; do
  if bounded "$qivxml" show --module "$module" "$name" > show.out 2> show.err; then
    fail "show $name succeeded"
  fi
  [[ -s show.err ]] || fail "show $name failed without a message"
done
exec 3>&-
echo "files and registry: ok"
