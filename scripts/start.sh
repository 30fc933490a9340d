#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tray application.
# On a machine without a display (no DISPLAY or WAYLAND_DISPLAY) the program
# runs on a private X server (Xvfb) with a tray host (trayer), so the bridge
# still serves a headless point-of-sale box; both are stopped by their pids
# when the program ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVU_BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
# Only the program and its interface: the tests and benchmarks are built by
# scripts/test.sh.
bash "$root/scripts/build.sh" -DKORVU_BUILD_TESTS=OFF -DKORVU_BUILD_BENCH=OFF
program="$build/src/app/korvu-zrb"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program" "$@"
fi

echo "start: no display found; starting a private X server (Xvfb) with a tray host" >&2
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

source "$root/scripts/private-display.sh"
start_private_display
echo "start: private display $DISPLAY" >&2

status=0
"$program" "$@" || status=$?
exit "$status"
