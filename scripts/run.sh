#!/usr/bin/env bash
# Installs what is missing, builds, makes an installation of the build in the user's data folder,
# registers it and starts the client from it.
# Unless NEMRIX_SERVER_HOST names another server, the client talks to the demo server on
# 127.0.0.1:7880, started when nothing answers there and stopped when the last program of the
# installation has ended (or on Ctrl-C).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${NEMRIX_BUILD_DIR:-$root/build}
install_dir=${NEMRIX_INSTALL_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/nemrix/installation}
"$root/scripts/install-deps.sh"
# Only what this command runs: the programs, the sound module, the demo server and its update
# folder, and the hive tool. A build folder of another user (built for this machine by an
# administrator) is used as it is.
if [ ! -e "$build_dir" ] || [ -w "$build_dir" ]; then
    NEMRIX_BUILD_DIR="$build_dir" NEMRIX_BUILD_TARGETS="nemrix nemrix_sound launcher \
        nemrix-serviceAgent nemrix-demo-server demo_update_folder nemrix-reg" "$root/scripts/build.sh"
else
    echo "The build folder $build_dir is not writable here; running what is built there."
fi
"$root/scripts/install-client.sh" "$build_dir" "$install_dir"
echo "Installed into $install_dir"
"$root/scripts/register-install.sh" "$build_dir" "$install_dir"
if [ "$(id -u)" -eq 0 ]; then
    echo "Running as root: the browser's sandbox cannot be used and is switched off for this run."
    echo "Updates are not installed while the client runs as root; run it as a user for them."
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

case "${NEMRIX_SERVER_HOST:-127.0.0.1}" in
127.0.0.1 | localhost)
    exec "$root/scripts/with-demo-server.sh" "$build_dir" --until-ended "$install_dir" \
        "$install_dir/nemrix" "$@"
    ;;
*)
    echo "Using the server at $NEMRIX_SERVER_HOST."
    exec "$install_dir/nemrix" "$@"
    ;;
esac
