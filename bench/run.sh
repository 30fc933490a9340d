#!/usr/bin/env bash
# Runs the benchmarks, each against its yardstick side by side in one run, and
# prints the ratios last.
#   bash bench/run.sh [startup|printers|print|all] [rounds]
#     startup   native host start (spawn, one KORVU_PING frame, exit) against a
#               bare C host                                        goal <= 2.5x
#     printers  GET_PRINTERS in a running host against `lpstat -v` and
#               `lpstat -d` run one after the other                goal <= 0.75x
#     print     PRINT_HTML through a host start against the converter and `lp`
#               run directly with the same arguments               goal <= 1.02x
# The host runs in a throw-away home; printers and print use a private CUPS
# scheduler with a cups-pdf queue, stopped by its pid at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVU_BUILD_DIR:-$root/build}
which=${1:-all}
rounds=${2:-}
bash "$root/scripts/build.sh" -DKORVU_BUILD_BENCH=ON >/dev/null

work=$(mktemp -d /tmp/korvu-bench-XXXXXX)
chmod 0755 "$work"  # the scheduler's filters run as user lp
cleanup() {
    bash "$root/tests/support/cups-testbed.sh" stop "$work/cups" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR"

needs_cups() { [ "$which" = printers ] || [ "$which" = print ] || [ "$which" = all ]; }
if needs_cups; then
    export CUPS_SERVER
    CUPS_SERVER=$(bash "$root/tests/support/cups-testbed.sh" start "$work/cups" A B)
    # The installed converter: a copy of the machine's, where a print looks for it.
    converter="$XDG_DATA_HOME/korvu-zrb/dependencies/linux/wkhtmltopdf"
    mkdir -p "$(dirname "$converter")"
    cp /usr/bin/wkhtmltopdf "$converter"
fi

bench=$build/bench/korvu-bench
results=$work/results
: > "$results"
run() { "$bench" "$@" | tee -a "$results" | grep -v '^RATIO'; }
case $which in
    startup) run startup $rounds ;;
    printers) run printers $rounds ;;
    print) run print A $rounds ;;
    all) run startup; run printers; run print A ;;
    *) echo "usage: bench/run.sh [startup|printers|print|all] [rounds]" >&2; exit 2 ;;
esac

echo
echo "ratios (korvu-zrb / yardstick):"
status=0
while read -r _ name ratio goal; do
    verdict=ok
    if awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r > g) }'; then verdict=OVER; status=1; fi
    printf '  %-18s %6.3fx  (goal <= %sx)  %s\n' "$name" "$ratio" "$goal" "$verdict"
done < <(grep '^RATIO' "$results")
exit $status
