#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest.
#
#   scripts/test.sh                 the test suite
#   scripts/test.sh --reliability   the test suite, then the same suite built with
#                                   AddressSanitizer and UndefinedBehaviorSanitizer
#                                   (build-asan/), then every libFuzzer target for
#                                   $KORVU_FUZZ_SECONDS (30) seconds (build-fuzz/),
#                                   one per processor at a time
#
# Each suite gets a private CUPS scheduler (and any other service a test starts)
# below a temporary test root; each is stopped by its pid when this script ends.
# The first failing step ends the run with a failure status.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVU_BUILD_DIR:-$root/build}
asan_build=${KORVU_ASAN_BUILD_DIR:-$root/build-asan}
fuzz_build=${KORVU_FUZZ_BUILD_DIR:-$root/build-fuzz}
fuzz_seconds=${KORVU_FUZZ_SECONDS:-30}

reliability=0
case "${1:-}" in
    "") ;;
    --reliability) reliability=1 ;;
    *) echo "usage: scripts/test.sh [--reliability]" >&2; exit 2 ;;
esac

test_roots=()
cleanup() {
    local test_root pidfile
    for test_root in "${test_roots[@]}"; do
        # Every scheduler a test started has its pid file below the test root.
        while IFS= read -r pidfile; do
            bash "$root/tests/support/cups-testbed.sh" stop "$(dirname "$pidfile")" || true
        done < <(find "$test_root" -name cupsd.pid 2>/dev/null)
        rm -rf "$test_root"
    done
}
trap cleanup EXIT

# The fixed ports 48922 and 5173 lie in the ephemeral port range: a client
# connection of another test could be given one of them as its own port just
# when a test binds it. While the tests run they are kept out of that range
# (when the system lets this script say so); the old list comes back at exit.
reserved_ports=/proc/sys/net/ipv4/ip_local_reserved_ports
if [ -w "$reserved_ports" ]; then
    old_reserved=$(cat "$reserved_ports")
    if printf '%s\n' "${old_reserved:+$old_reserved,}48922,5173" >"$reserved_ports" 2>/dev/null; then
        trap 'printf "%s\n" "$old_reserved" >"$reserved_ports" 2>/dev/null || true; cleanup' EXIT
    fi
fi

new_test_root() {
    local test_root
    test_root=$(mktemp -d /tmp/korvu-tests-XXXXXX)
    # The schedulers' filters run as user lp and must reach their testbed folders.
    chmod 0755 "$test_root"
    test_roots+=("$test_root")
    KORVU_TEST_ROOT=$test_root
}

# run_suite <build folder>: the whole CTest suite of one build, with a fresh test
# root and a shared scheduler with queues A (the default) and B. CTest's summary
# is the last line it prints.
run_suite() {
    new_test_root
    export KORVU_TEST_ROOT CUPS_SERVER KORVU_TEST_CUPS_FOLDER="$KORVU_TEST_ROOT/shared-cups"
    CUPS_SERVER=$(bash "$root/tests/support/cups-testbed.sh" start "$KORVU_TEST_CUPS_FOLDER" A B)
    (cd "$1" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
}

# run_fuzzer <target>: runs one libFuzzer target on a copy of its seed corpus, so
# the repository is never written. A finding (crash, sanitizer report, broken
# property, time-out) fails the run; its input is kept in build-fuzz/artifacts/.
run_fuzzer() {
    local target=$1 corpus="$KORVU_TEST_ROOT/corpus/$1" log="$fuzz_build/logs/$1.log"
    local artifacts="$fuzz_build/artifacts/$1"
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
    cp -R "$root/fuzz/corpus/$target/." "$corpus/"
    if ! "$fuzz_build/fuzz/$target" -max_total_time="$fuzz_seconds" -timeout=25 \
        -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "fuzz $target: FAILED (log $log, input in $artifacts)"
        return 1
    fi
    echo "fuzz $target: $(grep -E '^Done [0-9]+ runs' "$log" | tail -n 1), no finding"
}

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" -DKORVU_BUILD_TESTS=ON -DKORVU_BUILD_BENCH=ON

if [ "$reliability" -eq 0 ]; then
    run_suite "$build"
    exit 0
fi

echo "== reliability 1/3: test suite ($build)"
run_suite "$build"

echo "== reliability 2/3: test suite with AddressSanitizer and UndefinedBehaviorSanitizer ($asan_build)"
KORVU_BUILD_DIR=$asan_build bash "$root/scripts/build.sh" \
    -DCMAKE_BUILD_TYPE=Debug -DKORVU_SANITIZE=ON -DKORVU_BUILD_DESKTOP=OFF
# Any finding ends the program with a report; leaks are findings too.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
run_suite "$asan_build"

echo "== reliability 3/3: libFuzzer targets, ${fuzz_seconds} s each ($fuzz_build)"
KORVU_BUILD_DIR=$fuzz_build bash "$root/scripts/build.sh" \
    -DCMAKE_CXX_COMPILER=clang++-16 -DKORVU_FUZZ=ON
new_test_root
# As many targets at once as there are processors; each still runs its full time.
targets=($(cd "$root/fuzz/corpus" && ls))
failed=0
for ((first = 0; first < ${#targets[@]}; first += $(nproc))); do
    pids=()
    for target in "${targets[@]:first:$(nproc)}"; do
        run_fuzzer "$target" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
done
if [ "$failed" -ne 0 ]; then
    echo "reliability run failed: a fuzz target found a fault"
    exit 1
fi

echo "reliability run passed: test suite, sanitizer test suite, ${#targets[@]} fuzz targets"
