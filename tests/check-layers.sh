#!/usr/bin/env bash
# A lower layer never includes a higher one: core <- bridge <- shell <- desktop.
# Prints every offending include and fails when there is one.
set -u
src=$(cd "$(dirname "$0")/../src" && pwd)
status=0
check() {
    local layer=$1 pattern=$2 hits
    hits=$(grep -rnE "#include \"($pattern)/" "$src/$layer" || true)
    if [ -n "$hits" ]; then
        echo "$layer includes a higher layer:"
        echo "$hits"
        status=1
    fi
}
check core 'bridge|shell|desktop|app'
check bridge 'shell|desktop|app'
check shell 'desktop|app'
check desktop 'app'
[ $status -eq 0 ] && echo "layers: ok"
exit $status
