#!/usr/bin/env bash
# Makes an installation from a build: the client, its library and sound module, the launcher, the
# service agent in the folder the launcher registers it from, and the resource folders the
# client's pages are served from, side by side as the programs look for each other. Files that
# are already the same stay as they are; a changed one is replaced whole, never written into, so
# a program running from the folder keeps its copy.
# Usage: install-client.sh <build folder> <installation folder>
set -euo pipefail
build_dir=$(cd "$1" && pwd)
install_dir=$2

place() {
    local from=$1 to=$2
    if [ ! -f "$from" ]; then
        echo "Not built: $from" >&2
        exit 1
    fi
    cmp -s "$from" "$to" 2>/dev/null || install -D -m 0755 "$from" "$to"
}

mkdir -p "$install_dir"
place "$build_dir/source/client/nemrix" "$install_dir/nemrix"
place "$build_dir/source/client/libnemrix_client.so" "$install_dir/libnemrix_client.so"
place "$build_dir/source/client/libnemrix_sound.so" "$install_dir/libnemrix_sound.so"
place "$build_dir/source/launcher/launcher" "$install_dir/launcher"
place "$build_dir/nemrix-serviceAgent/nemrix-serviceAgent" \
    "$install_dir/service/nemrixServiceAgent/nemrix-serviceAgent"
mkdir -p "$install_dir/plugin/resources" "$install_dir/plugin/resourcesImg"
