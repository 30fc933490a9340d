#!/usr/bin/env bash
# Renders the web page's images from icons/korvu-print.svg: the 64 by 64 product
# mark frontend/src/assets/logo.png and the favicon frontend/public/favicon.ico.
# The build never writes into the source tree, so a developer reruns this after
# changing the SVG and commits the two files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVU_BUILD_DIR:-$root/build}

[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target korvu_render_icons >/dev/null
mkdir -p "$root/frontend/src/assets" "$root/frontend/public"
"$build/src/desktop/icons/korvu_render_icons" "$root/icons/korvu-print.svg" page \
    "$root/frontend/src/assets/logo.png" "$root/frontend/public/favicon.ico"
echo "render-page-icons: wrote frontend/src/assets/logo.png and frontend/public/favicon.ico"
