#!/usr/bin/env bash
# Installs what is missing, builds, registers the build as the installation and starts the client.
# Unless NEMRIX_SERVER_HOST names another server, the client talks to the demo server on
# 127.0.0.1:7880, started here when nothing answers there and stopped when the client ends.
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

server_host=${NEMRIX_SERVER_HOST:-127.0.0.1}
server_port=7880
server_pid=
server_folder=
stop_server() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    [ -z "$server_folder" ] || rm -rf "$server_folder"
}

answers() { (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; }

case "$server_host" in
127.0.0.1 | localhost)
    export NEMRIX_SERVER_HOST=127.0.0.1
    if answers 127.0.0.1 "$server_port"; then
        echo "A server already answers on 127.0.0.1:$server_port; the client uses it."
    else
        server_folder=$(mktemp -d "${TMPDIR:-/tmp}/nemrix-demo-server.XXXXXX")
        trap stop_server EXIT
        # The agent's key texts, when it is set up here, so the demo pages can ask it.
        agent_keys=()
        agent_conf=${PROGRAMDATA:-/var/lib}/nemrixServiceAgent/agent.conf
        [ -r "$agent_conf" ] && agent_keys=(--agent-keys "$agent_conf")
        (cd "$server_folder" && exec "$build_dir/tools/demo-server/nemrix-demo-server" \
            --port "$server_port" --data "$root/tools/demo-server/data" "${agent_keys[@]}" \
            >"$server_folder/stdout" 2>"$server_folder/stderr") &
        server_pid=$!
        for _ in $(seq 100); do
            grep -q "^listening on " "$server_folder/stdout" 2>/dev/null && break
            kill -0 "$server_pid" 2>/dev/null || break
            sleep 0.1
        done
        if ! grep -q "^listening on " "$server_folder/stdout" 2>/dev/null; then
            echo "The demo server did not start:" >&2
            cat "$server_folder/stderr" >&2
            exit 1
        fi
        echo "Demo server: http://127.0.0.1:$server_port/ (stopped when the client ends)"
    fi
    echo "Log in with company code DEMO, id demo, password demo1234."
    ;;
*)
    echo "Using the server at $server_host:$server_port."
    ;;
esac

"$build_dir/source/client/nemrix" "$@"
