#!/usr/bin/env bash
# Memory of the tray application against a bare Qt WebEngine window showing the
# same page: the resident set (RSS) of each whole process tree (the program and
# its QtWebEngineProcess children), idle with the window shown, on a private X
# server with a tray host. The ratio is printed last; the goal is at most 1.2.
#   bash bench/tray_memory.sh [settle-seconds]
# The tray application binds 127.0.0.1:48922, so the run holds the machine's
# fixed-port lock.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVU_BUILD_DIR:-$root/build}
settle=${1:-8}
program="$build/src/app/korvu-zrb"
yardstick="$build/bench/korvu_bench_bare_window"
[ -x "$program" ] && [ -x "$yardstick" ] || bash "$root/scripts/build.sh" -DKORVU_BUILD_BENCH=ON

exec 9>/tmp/korvu-fixed-ports.lock
flock 9

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

source "$root/scripts/private-display.sh"
start_private_display
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

# Sums a field of /proc/<pid>/status (VmRSS) or smaps_rollup (Pss) over a
# process and all its descendants, in KiB.
tree_pids() {
    local pid=$1 child
    echo "$pid"
    for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do tree_pids "$child"; done
}
tree_sum() {
    local pid=$1 file=$2 field=$3 total=0 value p
    for p in $(tree_pids "$pid"); do
        value=$(awk -v f="$field:" '$1 == f {print $2}' /proc/"$p"/"$file" 2>/dev/null || true)
        total=$((total + ${value:-0}))
    done
    echo "$total"
}

# Starts a program in a session of its own, waits for its 1000x700 window named
# $2 and for it to settle, then prints "<rss KiB> <pss KiB> <processes>".
measure() {
    local name=$1; shift
    setsid "$@" >"$work/$name.log" 2>&1 &
    local pid=$!
    pids+=("$pid")
    local shown=""
    for _ in $(seq 600); do
        for w in $(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null); do
            xdotool getwindowgeometry "$w" | grep -q 'Geometry: 1000x700' && shown=yes
        done
        [ -n "$shown" ] && break
        sleep 0.1
    done
    [ -n "$shown" ] || { echo "bench: the window of $name did not show" >&2; cat "$work/$name.log" >&2; exit 1; }
    sleep "$settle"
    echo "$(tree_sum "$pid" status VmRSS) $(tree_sum "$pid" smaps_rollup Pss) $(tree_pids "$pid" | wc -l)"
    kill -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

read -r tray_rss tray_pss tray_count < <(measure korvu-zrb "$program")
read -r bare_rss bare_pss bare_count < <(measure bare-webengine-window "$yardstick")

mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
echo "tray application:      RSS $(mib "$tray_rss"), PSS $(mib "$tray_pss") in $tray_count processes"
echo "bare WebEngine window: RSS $(mib "$bare_rss"), PSS $(mib "$bare_pss") in $bare_count processes"
awk -v t="$tray_pss" -v b="$bare_pss" 'BEGIN { printf "PSS ratio (tray / bare): %.2fx\n", t / b }'
awk -v t="$tray_rss" -v b="$bare_rss" 'BEGIN { printf "RSS ratio (tray / bare): %.2fx (goal <= 1.20x)\n", t / b }'
