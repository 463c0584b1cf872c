#!/usr/bin/env bash
# Fetches expat's source from Debian's archive for the Windows build, which
# compiles it with mingw (Debian ships no mingw build of expat). apt runs with
# a private source list, package index and cache under the deps folder, so the
# machine's own apt configuration is neither read for sources nor changed.
# Usage: tools/fetch-expat-source.sh [deps folder]   (default build/windows/deps)
# Leaves the unpacked, Debian-patched source in <deps>/expat (lib/ inside).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deps="${1:-$root/build/windows/deps}"
mirror="${QIV_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
suite="${QIV_DEBIAN_SUITE:-bookworm}"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

if [[ -f "$deps/expat/lib/xmlparse.c" ]]; then
  exit 0
fi
for tool in apt-get dpkg-source; do
  command -v "$tool" >/dev/null || { echo "fetch-expat-source: $tool is missing (apt-get install dpkg-dev)" >&2; exit 1; }
done
[[ -r "$keyring" ]] || { echo "fetch-expat-source: $keyring is missing (debian-archive-keyring)" >&2; exit 1; }

apt_dir="$deps/apt"
rm -rf "$apt_dir" "$deps/source"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$deps/source"
echo "deb-src [signed-by=$keyring] $mirror $suite main" > "$apt_dir/sources.list"
options=(
  -q
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/no-parts"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
)
# As root apt hands downloads to the _apt user, who cannot write here.
[[ $(id -u) -eq 0 ]] && options+=(-o "APT::Sandbox::User=root")

echo "fetch-expat-source: fetching expat's source package from $mirror $suite"
apt-get "${options[@]}" update >/dev/null
# apt checks the files against the signed index and dpkg-source applies
# Debian's patches while unpacking.
(cd "$deps/source" && apt-get "${options[@]}" source expat >/dev/null)

unpacked=("$deps"/source/expat-*/expat)
[[ -f "${unpacked[0]}/lib/xmlparse.c" ]] || { echo "fetch-expat-source: unexpected source layout" >&2; exit 1; }
rm -rf "$deps/expat"
ln -s "${unpacked[0]#"$deps"/}" "$deps/expat"
echo "fetch-expat-source: $(basename "$(dirname "${unpacked[0]}")") in $deps/expat"
