#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest.
# The private CUPS scheduler (and any other service a test starts) lives below a
# temporary test root and is stopped by its pid when this script ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVU_BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"

export KORVU_TEST_ROOT
KORVU_TEST_ROOT=$(mktemp -d /tmp/korvu-tests-XXXXXX)
# The schedulers' filters run as user lp and must reach their testbed folders.
chmod 0755 "$KORVU_TEST_ROOT"

cleanup() {
    # Every scheduler a test started has its pid file below the test root.
    while IFS= read -r pidfile; do
        bash "$root/tests/support/cups-testbed.sh" stop "$(dirname "$pidfile")" || true
    done < <(find "$KORVU_TEST_ROOT" -name cupsd.pid 2>/dev/null)
    rm -rf "$KORVU_TEST_ROOT"
}
trap cleanup EXIT

# The shared scheduler: queues A (the default) and B.
export CUPS_SERVER KORVU_TEST_CUPS_FOLDER="$KORVU_TEST_ROOT/shared-cups"
CUPS_SERVER=$(bash "$root/tests/support/cups-testbed.sh" start "$KORVU_TEST_CUPS_FOLDER" A B)

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
