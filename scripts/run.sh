#!/usr/bin/env bash
# Installs what is missing, builds, makes an installation of the build in the user's data folder,
# registers it and starts the client from it.
# Unless NEMRIX_SERVER_HOST names another server, the client talks to the demo server on
# 127.0.0.1:7880, started when nothing answers there and stopped when the last program of the
# installation has ended (or on Ctrl-C). NEMRIX_DEMO_UPDATE=1 has the demo server announce a
# newer build, which the client then updates itself to.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${NEMRIX_BUILD_DIR:-$root/build}
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
install_dir=${NEMRIX_INSTALL_DIR:-$data_home/nemrix/installation}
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
# The demo update is signed with a key of the server's run, which the installation trusts only
# from the machine hive. A user who may not write the machine's gives the installation a machine
# hive of its own: it guards nothing the user could not change anyway, as the whole installation
# is the user's.
if [ "${NEMRIX_DEMO_UPDATE:-}" = 1 ] && [ "$(id -u)" -ne 0 ]; then
    machine_hive=${NEMRIX_HKLM_PATH:-/var/lib/nemrix/registry/HKLM.db}
    if [ ! -w "$machine_hive" ] || [ ! -w "$(dirname "$machine_hive")" ]; then
        export NEMRIX_HKLM_PATH=$data_home/nemrix/registry/HKLM.db
        mkdir -p -m 0700 "$(dirname "$NEMRIX_HKLM_PATH")"
        echo "The machine hive is not writable here; this installation's machine values are kept in"
        echo "$NEMRIX_HKLM_PATH."
    fi
fi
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
