#!/usr/bin/env bash
# Replies per second of the bridge's WebSocket server (WsServer answering
# KORVU_PING through handle_ws_request, its diagnostic lines going to a file)
# against a bare Beast server that answers with the same reply bytes, with 1
# and with 8 connections sending request after request. Each figure is the
# best of a few alternating rounds; the ratios come last.
#   bash bench/ws_throughput.sh [seconds per round] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVU_BUILD_DIR:-$root/build}
seconds=${1:-2}
rounds=${2:-3}

[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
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
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
    "$bin/korvu-ws-bridge-server" >"$work/bridge.log" 2>&1 &
pids+=($!)
"$bin/korvu-ws-echo-yardstick" "$reply" >"$work/yardstick.log" 2>&1 &
pids+=($!)
bridge_port=$(port_from "$work/bridge.log" 'ws://127\.0\.0\.1:[0-9]+')
yardstick_port=$(port_from "$work/yardstick.log" 'listening [0-9]+')

declare -A rate
for connections in 1 8; do
    # Alternate the servers so that a change in the machine's load hits both.
    bridge=0 yardstick=0
    for _ in $(seq "$rounds"); do
        r=$("$bin/korvu-ws-bench-client" "$bridge_port" "$connections" "$seconds" "$request" "$reply")
        [ "$r" -gt "$bridge" ] && bridge=$r
        r=$("$bin/korvu-ws-bench-client" "$yardstick_port" "$connections" "$seconds" "$request" "$reply")
        [ "$r" -gt "$yardstick" ] && yardstick=$r
    done
    rate[bridge$connections]=$bridge
    rate[yardstick$connections]=$yardstick
    echo "$connections connection(s): bridge $bridge replies/s, Beast yardstick $yardstick replies/s"
done
# Lines written by concurrent connections must come out whole.
lines=$(wc -l <"$work/bridge.log")
broken=$(grep -cvE '^(📩 Received command: KORVU_PING|🤝 Connection upgraded to WebSocket|🟢 New WebSocket connection attempt from: Ok\(127\.0\.0\.1:[0-9]+\)|🚀 WebSocket server successfully listening on ws://127\.0\.0\.1:[0-9]+)$' "$work/bridge.log" || true)
echo "bridge diagnostic lines: $lines, of them not whole: $broken"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "ratio 1 connection:  $(ratio "${rate[bridge1]}" "${rate[yardstick1]}")x the yardstick (goal >= 0.9)"
echo "ratio 8 connections: $(ratio "${rate[bridge8]}" "${rate[yardstick8]}")x the yardstick (goal >= 0.75)"
