# Sourced, not run. start_private_display starts a private X server (Xvfb,
# 1920x1080) and a tray host (trayer) on it, exports DISPLAY, and appends both
# pids to the caller's `pids` array, whose cleanup stops them.
start_private_display() {
    local display_file
    display_file=$(mktemp)
    Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp >"$display_file" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 100); do
        [ -s "$display_file" ] && break
        sleep 0.1
    done
    export DISPLAY=":$(head -n1 "$display_file")"
    rm -f "$display_file"

    trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        xdotool search --name '^panel$' >/dev/null 2>&1 && break
        sleep 0.1
    done
    sleep 0.5  # the tray host takes the tray selection just after its panel shows
}
