#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (into build-fuzz/, or $NEMRIX_FUZZ_BUILD_DIR) and runs
# each for the given number of seconds (default 60), two at a time. New inputs found go into
# build-fuzz/corpus/<name>/; a crash, leak or hang stops that harness with its input saved in
# build-fuzz/crashes/ and makes the script fail. NEMRIX_FUZZ_JOBS bounds the compile jobs;
# NEMRIX_FUZZ_TOTAL_SECONDS, when set, is the time of the whole run, shared out evenly among the
# harnesses in place of the seconds each.
# NEMRIX_FUZZ_SEED (the test script's form) makes a run repeatable: each harness starts from its
# seed corpus alone, with that random seed, for at most NEMRIX_FUZZ_RUNS inputs (default 20000)
# within its seconds, so it only ever walks a prefix of one fixed sequence of inputs.
#   scripts/fuzz.sh [seconds] [harness name ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${NEMRIX_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-60}
shift || true
parallel=${NEMRIX_FUZZ_PARALLEL:-2}

if ! command -v clang++ >/dev/null; then
    echo "fuzz: clang++ is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
# Every library instrumented for coverage and checked by AddressSanitizer and UndefinedBehavior-
# Sanitizer; only the harnesses link libFuzzer's main.
# -O1, the usual level for fuzzing: the harnesses run about as fast, and build much sooner.
CC=clang CXX=clang++ cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" \
    -DNEMRIX_FUZZ=ON -DNEMRIX_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build_dir" --parallel "${NEMRIX_FUZZ_JOBS:-$(nproc)}" --target fuzz_harnesses

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for harness in "$build_dir"/tests/fuzz/*_fuzz; do
        names+=("$(basename "$harness" _fuzz)")
    done
fi
if [ -n "${NEMRIX_FUZZ_TOTAL_SECONDS:-}" ]; then
    rounds=$(((${#names[@]} + parallel - 1) / parallel))
    seconds=$((NEMRIX_FUZZ_TOTAL_SECONDS / rounds))
    [ "$seconds" -ge 2 ] || seconds=2
fi

# One harness: its own corpus (seeded from the repository), bounded by time and by a hard stop.
# An input is a hang only after 30 s: a loaded machine is many times slower than a quiet one.
run_one() {
    local name=$1
    local corpus="$build_dir/corpus/$name" crashes="$build_dir/crashes/$name"
    local seeds="$root/tests/fuzz/corpus/$name"
    local corpora options=() fixed=()
    mkdir -p "$crashes"
    if [ -n "${NEMRIX_FUZZ_SEED:-}" ]; then
        # New inputs go to a fresh folder; the seeds are read, never written.
        corpus="$build_dir/seeded-corpus/$name"
        rm -rf "$corpus"
        mkdir -p "$corpus"
        corpora=("$corpus" "$seeds")
        options=(-seed="$NEMRIX_FUZZ_SEED" -runs="${NEMRIX_FUZZ_RUNS:-20000}")
        # Library code takes other branches for other heap addresses and hash seeds, which
        # changes what the fuzzer keeps; without address randomisation (where the system allows
        # it) the same seed gives the same run.
        fixed=(env QT_HASH_SEED=0)
        if setarch "$(uname -m)" -R true 2>/dev/null; then
            fixed+=(setarch "$(uname -m)" -R)
        fi
    else
        mkdir -p "$corpus"
        cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
        corpora=("$corpus")
    fi
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        timeout --kill-after=10 $((seconds + 120)) "${fixed[@]}" \
        "$build_dir/tests/fuzz/${name}_fuzz" "${corpora[@]}" "${options[@]}" \
        -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=65536 \
        -artifact_prefix="$crashes/" -print_final_stats=1 >"$build_dir/crashes/$name.log" 2>&1
}

failed=()
pids=()
running=()
for name in "${names[@]}"; do
    run_one "$name" &
    pids+=($!)
    running+=("$name")
    if [ ${#pids[@]} -ge "$parallel" ]; then
        for i in "${!pids[@]}"; do
            wait "${pids[$i]}" || failed+=("${running[$i]}")
        done
        pids=()
        running=()
    fi
done
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed+=("${running[$i]}")
done

for name in "${names[@]}"; do
    echo "fuzz $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' \
        "$build_dir/crashes/$name.log" | grep -o '[0-9]*$' || echo '?') runs"
done
if [ ${#failed[@]} -ne 0 ]; then
    for name in "${failed[@]}"; do
        echo "== fuzz $name FAILED; last lines of $build_dir/crashes/$name.log:" >&2
        tail -40 "$build_dir/crashes/$name.log" >&2
    done
    exit 1
fi
