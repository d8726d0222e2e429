#!/bin/bash
# Sets up a fresh Debian 12 machine, builds Kavro with its tests and runs them all through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
phase() {
    local name=$1
    shift
    local start=$SECONDS
    echo "=== $name"
    "$@"
    echo "=== $name: $((SECONDS - start)) s"
}
phase setup bash tools/setup.sh
phase configure cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
phase build cmake --build build -j "$jobs"
phase tests ctest --test-dir build -j "$jobs" --output-on-failure
