#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tray application.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVU_BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
exec "$build/src/app/korvu-zrb" "$@"
