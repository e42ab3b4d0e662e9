#!/usr/bin/env bash
# Installs every Debian package the tree builds, runs and tests with; does nothing when all are present.
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build ccache pkg-config mold
    # Qt
    qt6-base-dev qt6-webengine-dev qt6-multimedia-dev libqt6webenginecore6-bin
    # Qt's own texts (the buttons of message boxes) in the desktop's language
    qt6-translations-l10n
    # libraries
    libsqlite3-dev libssl-dev openssl libcurl4-openssl-dev libcpp-httplib-dev nlohmann-json3-dev
    libzip-dev zlib1g-dev libjpeg62-turbo-dev libsecret-1-dev
    # libzip's CMake package checks that its tools are installed
    zipcmp zipmerge ziptool
    # the X server: idle time, the window list of screen sharing
    libx11-dev libxss-dev libxcb1-dev
    # the desktop's font configuration, read early by the client's first start
    libfontconfig-dev
    # the fuzz harnesses: clang with libFuzzer and the sanitizer runtimes
    clang libclang-rt-14-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth python3 unzip procps util-linux
    # real windows in tests: a window manager on the virtual display, a driven pointer and keyboard
    openbox libxtst-dev xdotool
    # another program's window to take the keyboard from the client
    x11-utils
    # the clipboard of the display and the text of printed PDF files
    xclip poppler-utils
    # the launcher benchmark's baseline download
    curl
    # the skin's Korean font
    fonts-nanum fontconfig
    # a private keyring for the settings protection tests
    gnome-keyring dbus-daemon
    # the desktop proxy settings read through gsettings
    libglib2.0-bin gsettings-desktop-schemas
    # network namespaces with a veth pair for the network-state tests
    iproute2
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
if [ ${#missing[@]} -ne 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The skin's font name maps to the installed Korean font.
font_conf=/etc/fonts/conf.d/60-nemrix-skin-font.conf
source_conf="$(dirname "$0")/../resources/fonts/60-nemrix-skin-font.conf"
if ! cmp -s "$source_conf" "$font_conf"; then
    "${sudo_cmd[@]}" install -m 0644 "$source_conf" "$font_conf"
    "${sudo_cmd[@]}" fc-cache -f >/dev/null
fi
