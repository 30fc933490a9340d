#!/usr/bin/env bash
# Replies per second of the bridge's WebSocket server (WsServer answering
# KORVU_PING through the real request handler, its diagnostic lines going to a
# file) against the best bare Beast server this machine runs: the yardstick
# answers with the same reply bytes and is run with 1, 2, 4, ... threads up to
# the number of processors, sharing one I/O context or with one each, and the
# best of them counts. With 1 and with 8 connections sending request after
# request, then with 1 connection once more, every server held to one processor
# and the client to another. Each figure is the best of a few rounds in which
# all servers take turns; the ratios come last.
#   bash bench/ws_throughput.sh [seconds per round] [rounds]
# KORVU_BENCH_BRIDGE_ARGS adds options to the bridge's server (--io-threads N).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVU_BUILD_DIR:-$root/build}
seconds=${1:-2}
rounds=${2:-3}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVU_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target korvu-ws-bridge-server korvu-ws-echo-yardstick korvu-ws-bench-client >/dev/null
bin=$build/bench/websocket

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# Waits for a line matching $2 in file $1 and prints the port at its end.
port_from() {
    for _ in $(seq 200); do
        if grep -qE "$2" "$1"; then grep -oE "$2" "$1" | head -1 | grep -oE '[0-9]+$'; return; fi
        sleep 0.05
    done
    echo "no server started: $(cat "$1")" >&2
    exit 1
}

request='{"id":"bench","command":"KORVU_PING"}'
reply='{"apiVersion":1,"id":"bench","success":true,"transport":"webSocket","type":"KORVU_READY"}'

mkdir -p "$work/home"
# shellcheck disable=SC2086
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
    "$bin/korvu-ws-bridge-server" ${KORVU_BENCH_BRIDGE_ARGS:-} >"$work/bridge.log" 2>&1 &
pids+=($!)
bridge_port=$(port_from "$work/bridge.log" 'ws://127\.0\.0\.1:[0-9]+')

# The yardstick with 1, 2, 4, ... and the processor count of threads, in both
# layouts (one thread is the same in both).
cores=$(nproc)
yardsticks=("1 shared")
for ((t = 2; t < cores; t *= 2)); do yardsticks+=("$t shared" "$t per-thread"); done
[ "$cores" -gt 1 ] && yardsticks+=("$cores shared" "$cores per-thread")
declare -A yardstick_port
for yardstick in "${yardsticks[@]}"; do
    log="$work/yardstick-${yardstick/ /-}.log"
    # shellcheck disable=SC2086
    "$bin/korvu-ws-echo-yardstick" "$reply" $yardstick >"$log" 2>&1 &
    pids+=($!)
    yardstick_port[$yardstick]=$(port_from "$log" 'listening [0-9]+')
done

declare -A rate
# measure <connections> <key> <label> [client command prefix...]: the bridge
# against the best yardstick layout for this load; the rates go to
# rate[bridge<key>] and rate[yardstick<key>].
measure() {
    local connections=$1 key=$2 label=$3 best='' best_rate=0 bridge=0 yardstick=0 layout r
    shift 3
    # The best layout of the yardstick for this load, from one round each...
    for layout in "${yardsticks[@]}"; do
        r=$("$@" "$bin/korvu-ws-bench-client" "${yardstick_port[$layout]}" "$connections" "$seconds" "$request" "$reply")
        if [ "$r" -gt "$best_rate" ]; then best=$layout best_rate=$r; fi
    done
    # ...then it and the bridge take turns, as many rounds each, so that a
    # change in the machine's load hits both alike.
    for _ in $(seq "$rounds"); do
        r=$("$@" "$bin/korvu-ws-bench-client" "$bridge_port" "$connections" "$seconds" "$request" "$reply")
        [ "$r" -gt "$bridge" ] && bridge=$r
        r=$("$@" "$bin/korvu-ws-bench-client" "${yardstick_port[$best]}" "$connections" "$seconds" "$request" "$reply")
        [ "$r" -gt "$yardstick" ] && yardstick=$r
    done
    rate[bridge$key]=$bridge
    rate[yardstick$key]=$yardstick
    echo "$connections connection(s)$label: bridge $bridge replies/s, best Beast yardstick ($best threads) $yardstick replies/s"
}
measure 1 1 ''
measure 8 8 ''
# One connection's rate swings with where the system happens to run the server's
# and the client's threads from round to round. Held to one processor each
# (every server on the last, the client on the one before), the rates are
# steady and compare the work done per message.
if [ "$cores" -gt 1 ]; then
    for pid in "${pids[@]}"; do taskset -a -p -c "$((cores - 1))" "$pid" >/dev/null; done
    measure 1 1pinned ", server and client held to one processor each" taskset -c "$((cores - 2))"
fi
# Lines written by concurrent connections must come out whole.
lines=$(wc -l <"$work/bridge.log")
broken=$(grep -cvE '^(📩 Received command: KORVU_PING|🤝 Connection upgraded to WebSocket|🟢 New WebSocket connection attempt from: Ok\(127\.0\.0\.1:[0-9]+\)|🚀 WebSocket server successfully listening on ws://127\.0\.0\.1:[0-9]+)$' "$work/bridge.log" || true)
echo "bridge diagnostic lines: $lines, of them not whole: $broken"
echo "machine: $cores processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "ratio 1 connection:  $(ratio "${rate[bridge1]}" "${rate[yardstick1]}")x the yardstick (goal >= 0.9)"
echo "ratio 8 connections: $(ratio "${rate[bridge8]}" "${rate[yardstick8]}")x the yardstick (goal >= 0.75)"
if [ -n "${rate[bridge1pinned]:-}" ]; then
    echo "ratio 1 connection, held to one processor each: $(ratio "${rate[bridge1pinned]}" "${rate[yardstick1pinned]}")x the yardstick (goal >= 0.9)"
fi
