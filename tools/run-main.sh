#!/usr/bin/env bash
# The main job: installs what is missing, builds what the demo needs (the
# host, the module, its type library and the stand-in, not the tests), and
# runs the guided tour of the component through the command-line host.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh" linux
"$root/tools/build-linux.sh" --target qivxml "$root/build"
exec "$root/build/qivxml" demo
