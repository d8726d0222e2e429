#!/bin/bash
# Sets up a fresh Debian 12 machine, builds Kavro with its tests and runs them all through CTest;
# then builds the unit and end-to-end tests again with AddressSanitizer and UndefinedBehavior-
# Sanitizer (clang) and runs them, and runs each fuzz target for a short, fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${KAVRO_FUZZ_SECONDS:-20}
phase() {
    local name=$1
    shift
    local start=$SECONDS
    echo "=== $name"
    "$@"
    echo "=== $name: $((SECONDS - start)) s"
}
targets() {
    local source
    for source in "$@"; do
        basename "$source" .cpp
    done
}
# No debug info where nothing is debugged: it costs a large share of the compile time.
phase setup bash tools/setup.sh
phase configure cmake -S . -B build -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O1 -DKAVRO_WERROR=ON
phase build cmake --build build -j "$jobs"
# Shorter benchmark runs, within CI's budget; README.md says how to run the full ones.
phase tests env KAVRO_BENCH_QUICK=1 ctest --test-dir build -j "$jobs" --output-on-failure

# The sanitizers own the fatal signals, so the crash handler's tests stay out.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mapfile -t sanitized_targets < <(targets tests/unit/tst_*.cpp tests/e2e/tst_*.cpp)
phase sanitized-configure env CC=clang CXX=clang++ cmake -S . -B build-sanitized \
    -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O1 -g1" -DKAVRO_SANITIZE=address,undefined
phase sanitized-build cmake --build build-sanitized -j "$jobs" --target "${sanitized_targets[@]}"
phase sanitized-tests ctest --test-dir build-sanitized -j "$jobs" --output-on-failure \
    -L 'unit|e2e' -LE 'crash|bench'

# The library code is instrumented for coverage too, so the fuzzer sees inside it.
mapfile -t fuzz_targets < <(targets tests/fuzz/fuzz_*.cpp)
phase fuzz-configure env CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=None \
    "-DCMAKE_CXX_FLAGS=-O1 -g1 -fsanitize=fuzzer-no-link" -DKAVRO_SANITIZE=address,undefined \
    -DKAVRO_FUZZ=ON
phase fuzz-build cmake --build build-fuzz -j "$jobs" --target "${fuzz_targets[@]}"
fuzz() {
    local target=$1 corpus
    corpus=$(mktemp -d)
    build-fuzz/tests/fuzz/"$target" -max_total_time="$fuzz_seconds" -timeout=10 \
        -print_final_stats=1 "$corpus"
    rm -rf "$corpus"
}
for target in "${fuzz_targets[@]}"; do
    phase "fuzz $target" fuzz "$target"
done
