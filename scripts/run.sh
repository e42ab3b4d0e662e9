#!/usr/bin/env bash
# Installs what is missing, builds, registers the build as the installation and starts the client.
# Unless NEMRIX_SERVER_HOST names another server, the client talks to the demo server on
# 127.0.0.1:7880, started when nothing answers there and stopped when the client ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${NEMRIX_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
# Only what this command runs: the programs, the sound module, the demo server and its update
# folder, and the hive tool.
NEMRIX_BUILD_DIR="$build_dir" NEMRIX_BUILD_TARGETS="nemrix nemrix_sound launcher nemrix-serviceAgent \
    nemrix-demo-server demo_update_folder nemrix-reg" "$root/scripts/build.sh"
"$root/scripts/register-install.sh" "$build_dir"
if [ "$(id -u)" -eq 0 ]; then
    echo "Running as root: the browser's sandbox cannot be used and is switched off for this run."
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

case "${NEMRIX_SERVER_HOST:-127.0.0.1}" in
127.0.0.1 | localhost)
    exec "$root/scripts/with-demo-server.sh" "$build_dir" "$build_dir/source/client/nemrix" "$@"
    ;;
*)
    echo "Using the server at $NEMRIX_SERVER_HOST."
    exec "$build_dir/source/client/nemrix" "$@"
    ;;
esac
