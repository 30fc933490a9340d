#!/usr/bin/env bash
# A private CUPS scheduler for the tests: its own configuration, spool, state and
# socket below one folder, cups-pdf queues that write into <folder>/pdf/<queue>.
# The machine's own /etc/cups and any running system scheduler are not touched.
#
#   cups-testbed.sh start <folder> [queue...]   first queue becomes the default;
#                                               prints the socket path (CUPS_SERVER)
#   cups-testbed.sh stop <folder>               stops the scheduler by its pid
set -euo pipefail

command=${1:?usage: cups-testbed.sh start|stop <folder> [queue...]}
folder=${2:?usage: cups-testbed.sh start|stop <folder> [queue...]}
shift 2

stop() {
    local pidfile="$folder/cupsd.pid"
    [ -f "$pidfile" ] || return 0
    local pid
    pid=$(cat "$pidfile")
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -f "$pidfile"
}

start() {
    mkdir -p "$folder"
    folder=$(cd "$folder" && pwd)
    local etc="$folder/etc" spool="$folder/spool" cache="$folder/cache" state="$folder/state"
    local logs="$folder/log" pdf="$folder/pdf" socket="$folder/cups.sock"
    mkdir -p "$etc/ppd" "$etc/ssl" "$spool/tmp" "$cache" "$state/certs" "$logs" "$pdf"
    chmod 0755 "$folder" "$etc" "$state"
    chmod 0710 "$spool" && chgrp lp "$spool" 2>/dev/null || true
    chmod 1770 "$spool/tmp" && chgrp lp "$spool/tmp" 2>/dev/null || true
    chmod 0777 "$pdf"

    cat > "$etc/cups-files.conf" <<CONF
ServerRoot $etc
RequestRoot $spool
TempDir $spool/tmp
CacheDir $cache
StateDir $state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
AccessLog $logs/access_log
ErrorLog $logs/error_log
PageLog $logs/page_log
SystemGroup root
PeerCred on
User lp
Group lp
CONF
    cat > "$etc/cupsd.conf" <<CONF
Listen $socket
LogLevel warn
Browsing Off
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
JobRetryLimit 0
PreserveJobFiles No
PreserveJobHistory No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    # cups-pdf reads its configuration from the fixed folder /etc/cups: the
    # scheduler runs in a mount namespace of its own in which that folder is
    # this testbed's etc, so the machine's files are neither read nor changed.
    cat > "$etc/cups-pdf.conf" <<CONF
Out $pdf/\${USER}
AnonDirName $pdf/anonymous
Spool $spool/cups-pdf
Grp lp
Log $logs
CONF
    cp /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd "$folder/cups-pdf.ppd"

    stop
    # -f keeps cupsd in the foreground; unshare and sh exec into it, so $! is its pid.
    unshare --mount --propagation private \
        sh -c 'mount --bind "$1" /etc/cups && exec /usr/sbin/cupsd -f -c "$1/cupsd.conf" -s "$1/cups-files.conf"' \
        cupsd "$etc" >"$logs/cupsd.out" 2>&1 </dev/null &
    echo $! > "$folder/cupsd.pid"

    for _ in $(seq 100); do
        [ -S "$socket" ] && lpstat -h "$socket" -r >/dev/null 2>&1 && break
        sleep 0.1
    done
    if ! lpstat -h "$socket" -r >/dev/null 2>&1; then
        echo "cups-testbed: scheduler did not start; see $logs" >&2
        cat "$logs/cupsd.out" "$logs/error_log" >&2 2>/dev/null || true
        stop
        exit 1
    fi

    local first=""
    for queue in "$@"; do
        # A device URI is ASCII: a queue name beyond it (Kassé_1) gets a backend
        # name with each byte but letters, digits, "_", "." and "-" made "_"
        # (cups-pdf:/Kass___1).
        local backend_name
        backend_name=$(printf '%s' "$queue" | LC_ALL=C sed 's/[^A-Za-z0-9_.-]/_/g')
        lpadmin -h "$socket" -p "$queue" -E -v "cups-pdf:/$backend_name" -P "$folder/cups-pdf.ppd" \
            2>>"$logs/lpadmin.log"
        cat > "$etc/cups-pdf-$backend_name.conf" <<CONF
Out $pdf/$queue
AnonDirName $pdf/$queue
Spool $spool/cups-pdf
Grp lp
Log $logs
CONF
        mkdir -p "$pdf/$queue" && chmod 0777 "$pdf/$queue"
        [ -n "$first" ] || first=$queue
    done
    [ -z "$first" ] || lpadmin -h "$socket" -d "$first"
    echo "$socket"
}

case "$command" in
    start) start "$@" ;;
    stop) stop ;;
    *) echo "usage: cups-testbed.sh start|stop <folder> [queue...]" >&2; exit 2 ;;
esac
