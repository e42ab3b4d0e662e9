#!/usr/bin/env bash
# Installs what is missing, builds, registers the build as the installation and starts the client.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${NEMRIX_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
"$root/scripts/register-install.sh" "$build_dir"
if [ "$(id -u)" -eq 0 ]; then
    echo "Running as root: the browser's sandbox cannot be used and is switched off for this run."
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
exec "$build_dir/source/client/nemrix" "$@"
