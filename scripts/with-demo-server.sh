#!/usr/bin/env bash
# Runs a command against the demo server: starts the server on loopback when nothing answers on
# its port, exports NEMRIX_SERVER_HOST for the command, and stops the server when the command
# ends. The command's exit code is the script's.
# Usage: with-demo-server.sh <build folder> <command> [arguments...]
# NEMRIX_DEMO_SERVER_PORT moves the port (default 7880, the client's own).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "$1" && pwd)
shift
port=${NEMRIX_DEMO_SERVER_PORT:-7880}
server_pid=
server_folder=

stop_server() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    [ -z "$server_folder" ] || rm -rf "$server_folder"
}

if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "A server already answers on 127.0.0.1:$port; using it."
else
    server_folder=$(mktemp -d "${TMPDIR:-/tmp}/nemrix-demo-server.XXXXXX")
    trap stop_server EXIT
    # The agent's key texts, when it is set up here, so the demo pages can ask it.
    agent_keys=()
    agent_conf=${PROGRAMDATA:-/var/lib}/nemrixServiceAgent/agent.conf
    [ -r "$agent_conf" ] && agent_keys=(--agent-keys "$agent_conf")
    (cd "$server_folder" && exec "$build_dir/tools/demo-server/nemrix-demo-server" \
        --port "$port" --data "$root/tools/demo-server/data" "${agent_keys[@]}" \
        --update-folder "$build_dir/tools/demo-server/update" \
        --update-key-folder "$server_folder/update-key" \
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
    echo "Demo server: http://127.0.0.1:$port/ (stopped when the command ends)"
    # The launcher checks the manifest's signature against this run's key where the machine
    # hive takes it.
    if "$build_dir/tools/reg/nemrix-reg" add 'HKLM\Software\Zephlor' /v UpdatePublicKey \
        /t REG_SZ /d "$(cat "$server_folder/update-key/update-public.pem")" /f >/dev/null 2>&1; then
        echo "Registered the demo server's update key in the machine hive."
    fi
fi
echo "Log in with company code DEMO, id demo, password demo1234."
if [ "$port" = 7880 ]; then
    export NEMRIX_SERVER_HOST=127.0.0.1
else
    export NEMRIX_SERVER_HOST=127.0.0.1:$port
fi
status=0
"$@" || status=$?
exit "$status"
