#!/usr/bin/env bash
# The library package as a client sees it: `cmake --install` of the
# uninstrumented build into a fresh prefix, which then moves (nothing may lead back to the
# build tree or to where it was installed); the examples built against the
# moved prefix, once through find_package(QivXml) and once through
# pkg-config, and run under each code page with the component registered
# by the installed host.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/tools/tests.d/lib-code-pages.sh"
# The package is the Release build without test instrumentation (the
# uninstrumented stage tests it).
build="$root/build/uninstrumented"
"$root/tools/build-linux.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DQIV_TEST_INSTRUMENTATION=OFF -DQIV_WERROR=ON

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/installed" >/dev/null
mv "$work/installed" "$work/prefix"
prefix="$work/prefix"

fail() { echo "install: $*" >&2; exit 1; }
for file in bin/qivxml lib/libqivstandin.so lib/libqivxml-ids.a lib/qivxml/QivXml.so lib/qivxml/QivXml.tlb \
            lib/qivxml/qivxml include/qivxml/QivXml.h include/qivxml/windows.h lib/cmake/QivXml/QivXmlConfig.cmake \
            lib/pkgconfig/qivxml.pc; do
  [[ -e "$prefix/$file" ]] || fail "$file is not installed"
done
for binary in lib/qivxml/qivxml lib/qivxml/QivXml.so lib/libqivstandin.so; do
  runpath="$(readelf -d "$prefix/$binary" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')"
  [[ "$runpath" == '$ORIGIN'* ]] || fail "$binary finds its libraries through '$runpath', not \$ORIGIN"
done
# Text files only: the binaries' debugging information names their sources.
if grep -rlIF "$build" "$prefix" >/dev/null; then fail "files that name the build tree: $(grep -rlIF "$build" "$prefix")"; fi

cmake -S "$root/examples" -B "$work/examples" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/examples"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# shellcheck disable=SC2046 # the flags are words
g++ -Wall -Wextra -Werror -o "$work/examples/early_bound_pkgconfig" "$root/examples/early_bound/main.cpp" \
  -I"$root/examples" $(pkg-config --cflags --libs qivxml) -Wl,-rpath,"$(pkg-config --variable=libdir qivxml)"

export QIV_REGISTRY_FILE="$work/registry.reg"
"$prefix/bin/qivxml" register | grep -qF "$prefix/lib/qivxml/QivXml.so" || fail "qivxml register took another module"
run_examples() {
  local documents
  documents="$(mktemp -d -p "$work")"
  (cd "$documents" &&
    for example in early_bound early_bound_pkgconfig late_bound; do
      "$work/examples/$example" "$example.xml" > "$example.out" || { cat "$example.out"; fail "$example failed"; }
      grep -q '^saved$' "$example.out" || fail "$example saved nothing"
      [[ -s "$example.xml" ]] || fail "$example wrote no document"
    done
    grep -qx 'Top.Name = Ada é' early_bound.out || fail "early_bound read back: $(cat early_bound.out)"
    grep -qx 'A.B = 12' late_bound.out || fail "late_bound read back: $(cat late_bound.out)"
    grep -qx 'SetLnog: 0x80020006' late_bound.out || fail "late_bound: a misspelt method was not refused")
  echo "install: the examples pass against the installed package"
}
each_code_page run_examples
"$prefix/bin/qivxml" unregister >/dev/null
