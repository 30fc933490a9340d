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
    # printing
    cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils wkhtmltopdf
    # the desktop layer (tray application, window, web view); the icons are
    # rendered with QtSvg at build time
    qt6-base-dev qt6-webengine-dev qt6-webchannel-dev qt6-svg-dev libqt6webenginecore6-bin
    libx11-dev fonts-dejavu-core xvfb
    # tests: a real browser, TLS stand-ins, a display
    chromium openssl python3 util-linux locales curl
    # tests of the tray application: a tray host, a compositor (the window is
    # transparent), a session bus and its monitor, window-system input and screenshots,
    # and OCR to read the texts the toolkit draws (tooltip, menus)
    trayer xcompmgr x11-xserver-utils dbus-daemon dbus-bin xdotool x11-utils imagemagick
    tesseract-ocr tesseract-ocr-eng tesseract-ocr-ara
    # reliability run: libFuzzer targets are built with clang
    clang-16 libclang-rt-16-dev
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

# Tests run the print system's tools on a German desktop (they must read the
# same English lines): the locale has to exist, as on such a desktop.
if ! locale -a 2>/dev/null | grep -qx 'de_DE\.utf8'; then
    echo "install-deps: generating the locale de_DE.UTF-8"
    if grep -q '^# *de_DE\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        sed -i 's/^# *de_DE\.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    elif ! grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
    fi
    locale-gen >/dev/null
fi

# The web interface is built with Vite 7, which needs Node.js 20.19 or newer
# (Debian 12's own nodejs is 18): it comes from the machine, not from apt.
node_version=$(node --version 2>/dev/null || true)
if ! printf '%s\n' "v20.19.0" "${node_version:-v0}" | sort -V -C; then
    echo "install-deps: Node.js 20.19 or newer with npm is needed to build the web interface (found: ${node_version:-none})" >&2
    exit 1
fi
