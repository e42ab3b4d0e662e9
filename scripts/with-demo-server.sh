#!/usr/bin/env bash
# Runs a command against the demo server: starts the server on loopback when nothing answers on
# its port, exports NEMRIX_SERVER_HOST for the command, and stops the server when the command
# ends. The command's exit code is the script's.
# Usage: with-demo-server.sh <build folder> [--until-ended <folder>] <command> [arguments...]
# With --until-ended, the server stays up after the command until no program from that folder
# runs any more: a client that ends into its launcher's update comes back to its server.
# NEMRIX_DEMO_SERVER_PORT moves the port (default 7880, the client's own); NEMRIX_DEMO_UPDATE=1
# has the server announce a newer build (the build's update folder holds it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "$1" && pwd)
shift
watched_folder=
if [ "${1:-}" = --until-ended ]; then
    watched_folder=$(cd "$2" && pwd)
    shift 2
fi
port=${NEMRIX_DEMO_SERVER_PORT:-7880}
server_pid=
server_folder=

reg=$build_dir/tools/reg/nemrix-reg
key_path='HKLM\Software\Zephlor'
registered_key=

# The demo server's update key leaves the machine hive with the run that put it there, unless
# someone has replaced it meanwhile.
forget_update_key() {
    [ -n "$registered_key" ] || return 0
    if "$reg" query "$key_path" /v UpdatePublicKey 2>/dev/null | grep -qF "$registered_key"; then
        "$reg" delete "$key_path" /v UpdatePublicKey /f >/dev/null 2>&1 || true
    fi
}

stop_server() {
    forget_update_key
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    [ -z "$server_folder" ] || rm -rf "$server_folder"
}

# The users whose sockets listen on the port for 127.0.0.1: bound to it, to the wildcard, or
# (IPv6) to "::" or the mapped address.
listener_owners() {
    awk -v port="$(printf '%04X' "$port")" '$4 == "0A" {
        split($2, end, ":")
        if (end[2] == port && (end[1] == "0100007F" || end[1] == "00000000" ||
            end[1] == "00000000000000000000000000000000" ||
            end[1] == "0000000000000000FFFF00000100007F")) print $8
    }' /proc/net/tcp /proc/net/tcp6 2>/dev/null | sort -u
}

if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    # Another user's server would get the client's bridge: only our own (or root's) is used.
    for owner in $(listener_owners); do
        if [ "$owner" != 0 ] && [ "$owner" != "$(id -u)" ]; then
            echo "A server of another user ($(id -nu "$owner" 2>/dev/null || true), uid $owner)" \
                "answers on 127.0.0.1:$port; not using it. Stop it, or choose another port with" \
                "NEMRIX_DEMO_SERVER_PORT." >&2
            exit 1
        fi
    done
    echo "A server already answers on 127.0.0.1:$port; using it."
else
    server_folder=$(mktemp -d "${TMPDIR:-/tmp}/nemrix-demo-server.XXXXXX")
    trap stop_server EXIT
    # The agent's key texts, when it is set up here, so the demo pages can ask it.
    agent_keys=()
    agent_conf=${PROGRAMDATA:-/var/lib}/nemrixServiceAgent/agent.conf
    [ -r "$agent_conf" ] && agent_keys=(--agent-keys "$agent_conf")
    announce=()
    [ "${NEMRIX_DEMO_UPDATE:-}" != 1 ] || announce=(--announce-update)
    (cd "$server_folder" && exec "$build_dir/tools/demo-server/nemrix-demo-server" \
        --port "$port" --data "$root/tools/demo-server/data" "${agent_keys[@]}" "${announce[@]}" \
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
    [ ${#announce[@]} -eq 0 ] || echo "It announces a newer build: the client updates itself first."
    # The launcher trusts only keys of the installation: this run's key is registered in the
    # machine hive for the run, never in place of a key someone else put there.
    if "$reg" query "$key_path" /v UpdatePublicKey >/dev/null 2>&1; then
        echo "The machine hive already holds an update key; left as it is (the demo server's"
        echo "updates are refused unless that key is the demo server's)."
    elif "$reg" add "$key_path" /v UpdatePublicKey /t REG_SZ \
        /d "$(cat "$server_folder/update-key/update-public.pem")" /f >/dev/null 2>&1; then
        registered_key=$(sed -n 2p "$server_folder/update-key/update-public.pem")
        echo "Registered the demo server's update key in the machine hive for this run."
    fi
fi
echo "Log in with company code DEMO, id demo, password demo1234."
if [ "$port" = 7880 ]; then
    export NEMRIX_SERVER_HOST=127.0.0.1
else
    export NEMRIX_SERVER_HOST=127.0.0.1:$port
fi
# True while a process of this user (or any, for root) runs a program from the watched folder.
# find fails on the processes it may not look into; what it found is the answer.
folder_program_runs() {
    [ -n "$(find /proc -mindepth 2 -maxdepth 2 -name exe -lname "$watched_folder/*" -print \
        -quit 2>/dev/null || true)" ]
}

# A client that ends starts its launcher, which may start the client again: the folder counts as
# ended once none of its programs has run for a few seconds in a row.
wait_until_folder_ended() {
    local quiet=0 told=
    while [ "$quiet" -lt 3 ]; do
        if folder_program_runs; then
            quiet=0
            if [ -z "$told" ]; then
                echo "Waiting for the programs of $watched_folder to end (Ctrl-C stops the server)."
                told=1
            fi
        else
            quiet=$((quiet + 1))
        fi
        sleep 1
    done
}

status=0
"$@" || status=$?
[ -z "$watched_folder" ] || wait_until_folder_ended
exit "$status"
