#!/usr/bin/env bash
# Configures and builds everything into build/ (or $KORVU_BUILD_DIR), optimised
# and without debug information (it costs a third of the build time).
# Further arguments go to the configure step, e.g. -DKORVU_SANITIZE=ON.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVU_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
