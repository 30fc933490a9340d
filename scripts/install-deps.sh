#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent and quick when everything is already there. Runs as root.
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build pkg-config clang-format
    googletest libgtest-dev libgmock-dev
    libboost1.81-dev libboost-url1.81-dev
    libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libbrotli-dev brotli
    # desktop layer: Qt 6 (the icons are rendered with QtSvg at build time)
    qt6-base-dev qt6-webengine-dev qt6-webchannel-dev qt6-svg-dev
    # printing
    cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils wkhtmltopdf
    # tests: a real browser, TLS stand-ins, a display
    chromium openssl python3 xvfb util-linux locales
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "install-deps: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
