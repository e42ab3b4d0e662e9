#!/usr/bin/env bash
# The run command's server handling: a demo server started when nothing answers, reached by the
# command through NEMRIX_SERVER_HOST and stopped after it, leaving nothing behind; a server that
# already answers is used and left running.
# Usage: with-demo-server_test.sh <source folder> <build folder>
set -euo pipefail
script=$1/scripts/with-demo-server.sh
build=$2
fail() { echo "FAILED: $*" >&2; exit 1; }
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The script registers the demo's update key in the machine hive: a hive of the test's own.
hive=$(mktemp -d)
export NEMRIX_HKLM_PATH=$hive/HKLM.db
export TMPDIR=$(mktemp -d)
trap 'kill "${own:-}" 2>/dev/null || true; rm -rf "$TMPDIR" "$hive"' EXIT
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export NEMRIX_DEMO_SERVER_PORT=$port

fetch='import os, urllib.request as u
o = u.build_opener(u.ProxyHandler({}))
body = o.open("http://" + os.environ["NEMRIX_SERVER_HOST"] + "/nemrix/os/windows/nemrix.json", timeout=10).read()
raise SystemExit(7 if b"\"State\": \"Y\"" in body or b"\"State\":\"Y\"" in body else 1)'
status=0
"$script" "$build" python3 -c "$fetch" >"$TMPDIR/run.out" 2>&1 || status=$?
[ "$status" -eq 7 ] || fail "the command did not reach the server (exit $status): $(cat "$TMPDIR/run.out")"
grep -q "password demo1234" "$TMPDIR/run.out" || fail "no demo log-in printed"
! answers "$port" || fail "the server still listens after the command ended"
[ -z "$(ls -A "$TMPDIR" | grep -v '^run.out$')" ] || fail "files left behind: $(ls "$TMPDIR")"

# The demo server's update key is the machine hive's for the run only; a key someone else put
# there is neither replaced nor removed.
reg=$build/tools/reg/nemrix-reg
key='HKLM\Software\Zephlor'
"$script" "$build" "$reg" query "$key" /v UpdatePublicKey >"$TMPDIR/run.out" 2>&1 ||
    fail "no update key during the run: $(cat "$TMPDIR/run.out")"
grep -q "BEGIN PUBLIC KEY" "$TMPDIR/run.out" || fail "not the demo server's key: $(cat "$TMPDIR/run.out")"
! "$reg" query "$key" /v UpdatePublicKey >/dev/null 2>&1 || fail "the update key outlived the run"
"$reg" add "$key" /v UpdatePublicKey /t REG_SZ /d "the installation's key" /f >/dev/null
"$script" "$build" true >"$TMPDIR/run.out" 2>&1
"$reg" query "$key" /v UpdatePublicKey | grep -q "the installation's key" ||
    fail "an update key that was there was replaced or removed"
rm -f "$TMPDIR/run.out"

# With --until-ended, the server stays up after the command while a program of that folder runs
# (a launcher the client started, the client it starts again), and stops after it.
folder=$(mktemp -d)
cp "$(command -v sleep)" "$folder/program"
"$folder/program" 3 &
program=$!
"$script" "$build" --until-ended "$folder" true >"$TMPDIR/run.out" 2>&1
! kill -0 "$program" 2>/dev/null || fail "the command returned while a program of the folder ran"
grep -q "Waiting for the programs" "$TMPDIR/run.out" || fail "no word of the wait: $(cat "$TMPDIR/run.out")"
! answers "$port" || fail "the server still listens after the folder's programs ended"
rm -rf "$folder" "$TMPDIR/run.out"

"$build/tools/demo-server/nemrix-demo-server" --port "$port" >"$TMPDIR/own.out" 2>&1 &
own=$!
for _ in $(seq 100); do answers "$port" && break; sleep 0.1; done
output=$("$script" "$build" true)
grep -q "already answers" <<<"$output" || fail "a second server was started: $output"
kill -0 "$own" || fail "the server that was already there was stopped"
echo "passed"
