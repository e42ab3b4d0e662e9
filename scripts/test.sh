#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless: every test on the
# normal build, then every suite that starts no browser again under AddressSanitizer (with
# UndefinedBehaviorSanitizer), the threaded ones under ThreadSanitizer, and each fuzz harness
# for a short while.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${NEMRIX_BUILD_DIR:-$root/build}
jobs=$(nproc)

# Runs a stage and prints how long it took, so a slow stage shows in the run's log.
timed() {
    local name=$1 started=$SECONDS
    shift
    "$@"
    echo "== $name took $((SECONDS - started)) s"
}

timed "installing packages" "$root/scripts/install-deps.sh"
NEMRIX_BUILD_DIR="$build_dir" timed "the build" "$root/scripts/build.sh"

# No display here: Qt renders offscreen.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
if [ "$(id -u)" -eq 0 ]; then
    # Chromium refuses its sandbox as root; tests only, never the product.
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

# Sanitizer builds: the suites of the libraries below the windows and the browser, and of the
# client's log-in and tray rules.
client_rule_tests="client_uLoginForm_test client_uLoginReply_test client_uLoginRules_test \
    client_uLoginFlow_test client_uCredentialFile_test client_uTrayStatus_test \
    client_uTrayLimits_test client_uTrayMenuRules_test client_uTrayPresence_test \
    client_uParamWork_test"
address_targets="tests_platform tests_lib tests_common tests_agent tests_p2p tests_launcher \
    demoserver_DemoServer_test demoserver_LoginRoad_test demoserver_AgentSide_test \
    demoserver_DataFolder_test $client_rule_tests"
address_tests="^(platform|lib|common|agent|p2p)_|^demoserver_(DemoServer|LoginRoad|AgentSide|DataFolder)_|^launcher_u(LauncherCommandLine|UpdateJsonInfo|UpdateProgress|UpdateIntegrity|UpdateInstall|Service_NemrixServiceAgent)_|^($(echo $client_rule_tests | tr ' ' '|'))$"
thread_targets="tests_p2p tests_agent common_uLogThread_test"
thread_tests="^(p2p_|agent_|common_uLogThread)"

sanitizer_configure() {
    cmake -S "$root" -B "$build_dir-$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNEMRIX_SANITIZE="$1" \
        -DNEMRIX_BUILD_BENCH=OFF >/dev/null
}
# Arguments: the sanitizer, the targets to build, and the tests to run (a ctest name pattern).
sanitizer_run() {
    local kind=$1 targets=$2 tests=$3
    local dir="$build_dir-$kind"
    echo "== $kind sanitizer: $tests"
    # shellcheck disable=SC2086
    ninja -C "$dir" -j "$jobs" $targets
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 600 -R "$tests" -LE slow
    # Kept only when a test failed, to look into; each build is some gigabytes.
    rm -rf "$dir"
}

sanitizers=1
[ "${NEMRIX_SKIP_SANITIZERS:-0}" = 1 ] && sanitizers=0
# The suites wait on browsers, windows and sockets often enough to leave the cores idle at times:
# meanwhile the sanitizers' builds compile at the lowest priority. They are stopped when the
# suites end (what they compiled stays built) and go on at full speed after.
background=
if [ "$sanitizers" = 1 ]; then
    sanitizer_configure address
    sanitizer_configure thread
    # A process group of its own, so that it stops whole, compilers included.
    # shellcheck disable=SC2016
    setsid bash -c 'nice -n 19 ninja -C "$1" -j "$2" $3 && nice -n 19 ninja -C "$4" -j "$2" $5' _ \
        "$build_dir-address" "$jobs" "$address_targets" "$build_dir-thread" "$thread_targets" \
        >"$build_dir-sanitizers.log" 2>&1 &
    background=$!
    trap '[ -z "$background" ] || kill -TERM -- "-$background" 2>/dev/null || true' EXIT
fi

echo "== all tests but the slow ones"
timed "the tests" ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" \
    --timeout 300 -LE slow
echo "== slow tests"
timed "the slow tests" ctest --test-dir "$build_dir" --output-on-failure --timeout 1800 -L slow

if [ "$sanitizers" = 1 ]; then
    kill -TERM -- "-$background" 2>/dev/null || true
    wait "$background" || true
    background=
    rm -f "$build_dir-sanitizers.log"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        timed "the address sanitizer run" \
        sanitizer_run address "$address_targets" "$address_tests"
    TSAN_OPTIONS=halt_on_error=1 timed "the thread sanitizer run" \
        sanitizer_run thread "$thread_targets" "$thread_tests"
fi

# Each fuzz harness briefly, two at a time, all of them within NEMRIX_FUZZ_BUDGET seconds (90:
# about 8 s each for the 21 harnesses) plus the clang build. The run is repeatable (a fixed seed,
# from the seed corpus alone), so a submission cannot fail on a crash some other random walk
# happened on; scripts/fuzz.sh without a seed searches at random for as long as asked.
if [ "${NEMRIX_SKIP_FUZZ:-0}" != 1 ]; then
    echo "== fuzz harnesses"
    NEMRIX_FUZZ_SEED=${NEMRIX_FUZZ_SEED:-1} NEMRIX_FUZZ_TOTAL_SECONDS=${NEMRIX_FUZZ_BUDGET:-90} \
        NEMRIX_FUZZ_BUILD_DIR="$build_dir-fuzz" timed "the fuzz run" "$root/scripts/fuzz.sh"
    rm -rf "$build_dir-fuzz"
fi
