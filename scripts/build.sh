#!/usr/bin/env bash
# Configures and builds the tree into build/ (or $NEMRIX_BUILD_DIR): everything, or only the
# targets NEMRIX_BUILD_TARGETS names (separated by spaces).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${NEMRIX_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${NEMRIX_BUILD_TYPE:-RelWithDebInfo} "$@"
targets=()
for target in ${NEMRIX_BUILD_TARGETS:-}; do
    targets+=(--target "$target")
done
cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
