#!/usr/bin/env bash
# How long one native-messaging host start takes: a browser may start the host
# for every message, so this stays in the low milliseconds (the host maps no GUI
# framework). Runs the built host with empty input in a throw-away HOME.
#   bash bench/native_host_startup.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
host=${KORVU_BUILD_DIR:-$root/build}/src/app/korvu-zrb
runs=${1:-200}
[ -x "$host" ] || bash "$root/scripts/build.sh"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config"

# /bin/true is the floor: what starting any process costs on this machine.
if command -v hyperfine >/dev/null 2>&1; then
    # Commands run through a shell, so each gets empty input by redirection
    # (hyperfine's own --input option is newer than Debian 12's hyperfine).
    hyperfine --warmup 20 --runs "$runs" \
        "/bin/true </dev/null" "$host --native-messaging </dev/null"
else
    average() {
        local start end
        start=$(date +%s%N)
        for _ in $(seq "$runs"); do "$@" </dev/null >/dev/null 2>&1; done
        end=$(date +%s%N)
        echo $(( (end - start) / runs / 1000 ))
    }
    echo "/bin/true:                  $(average /bin/true) µs on average over $runs runs"
    echo "korvu-zrb --native-messaging: $(average "$host" --native-messaging) µs"
fi
