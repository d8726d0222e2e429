#!/bin/bash
# Sets up a fresh Debian 12 machine, builds Kavro with its tests and runs them all through CTest;
# then builds the unit, GUI and end-to-end tests and the fuzz targets again with AddressSanitizer
# and UndefinedBehaviorSanitizer (clang), runs the tests and each fuzz target for a short, fixed
# time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# Ninja builds a list of targets in one parallel run, where the Makefiles build them one after
# another; a folder configured before keeps its own generator.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
# Twenty-two targets, one per core at a time, keep the fuzz phase near 110 s on two cores: 9 s each,
# and 15 s for the slow ones below.
fuzz_seconds=${KAVRO_FUZZ_SECONDS:-9}
# A few dozen inputs a second, against thousands for the parsers: each input goes over a socket
# or decodes pictures and builds widgets, so these get a larger share of the phase, and start
# first so that none of them ends it alone.
slow_fuzz_targets="fuzz_adpicture fuzz_hostclient fuzz_intake"
slow_fuzz_seconds=$((fuzz_seconds * 5 / 3))
# A fixed seed makes a failing run repeatable and keeps a slower machine on the same inputs;
# longer runs by hand, with other seeds, look further.
fuzz_seed=${KAVRO_FUZZ_SEED:-1}
phase() {
    local name=$1
    shift
    local start=$SECONDS
    echo "=== $name"
    "$@"
    echo "=== $name: $((SECONDS - start)) s"
}
# Runs a ctest command and ends with its ten slowest tests, so that a phase that grew shows why.
run_tests() {
    local log status=0
    log=$(mktemp)
    "$@" 2>&1 | tee "$log" || status=$?
    echo "the ten slowest tests:"
    sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 s  \1/p' "$log" |
        sort -rn | head -n 10
    rm -f "$log"
    return $status
}
targets() {
    local source
    for source in "$@"; do
        basename "$source" .cpp
    done
}
# No debug info where nothing is debugged: it costs a large share of the compile time. lld links
# the many test programs in a third of the time.
lld=-fuse-ld=lld
phase setup bash tools/setup.sh
# The test key's public half lets the update tests run the whole self-update; run.sh clears it.
phase configure cmake -S . -B build -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O1 -DKAVRO_WERROR=ON \
    "-DKAVRO_UPDATE_KEY=$PWD/tests/peer/updatekey-public.pem" -DCMAKE_EXE_LINKER_FLAGS="$lld"
phase build cmake --build build -j "$jobs"
# Shorter benchmark runs, within CI's budget; README.md says how to run the full ones.
phase tests run_tests env KAVRO_BENCH_QUICK=1 ctest --test-dir build -j "$jobs" --output-on-failure

# One clang build serves the sanitizers and the fuzzers: the library code is instrumented for
# coverage as well, so the fuzzer sees inside it, and the tests run on the same objects. The
# sanitizers own the fatal signals, so the crash handler's tests stay out.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mapfile -t sanitized_targets < <(targets tests/unit/tst_*.cpp tests/gui/tst_*.cpp tests/e2e/tst_*.cpp)
mapfile -t fuzz_targets < <(targets tests/fuzz/fuzz_*.cpp)
phase sanitized-configure env CC=clang CXX=clang++ cmake -S . -B build-sanitized \
    -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O1 -g1 -fsanitize=fuzzer-no-link" \
    -DKAVRO_SANITIZE=address,undefined -DKAVRO_FUZZ=ON -DCMAKE_EXE_LINKER_FLAGS="$lld"
phase sanitized-build cmake --build build-sanitized -j "$jobs" \
    --target "${sanitized_targets[@]}" "${fuzz_targets[@]}" kavro-fuzz-seeds
# The regular run has waited on the real time-outs already.
phase sanitized-tests run_tests env KAVRO_SKIP_LONG_WAITS=1 ctest --test-dir build-sanitized -j "$jobs" --output-on-failure \
    -L 'unit|gui|e2e' -LE 'crash|bench'

# Each target starts from the generated seeds and the checked-in regression inputs, in a
# temporary corpus, so that the run writes nothing into the repo.
seeds=$(mktemp -d)
logs=$(mktemp -d)
trap 'rm -rf "$seeds" "$logs"' EXIT
phase fuzz-seeds build-sanitized/tests/fuzz/kavro-fuzz-seeds "$seeds"
fuzz() {
    local target=$1 corpus found
    corpus=$(mktemp -d)
    for found in "$seeds/$target" "tests/fuzz/corpus/$target"; do
        if [ -d "$found" ]; then
            cp "$found"/* "$corpus"/
        fi
    done
    local start=$SECONDS status=0 seconds=$fuzz_seconds
    if [[ " $slow_fuzz_targets " == *" $target "* ]]; then
        seconds=$slow_fuzz_seconds
    fi
    build-sanitized/tests/fuzz/"$target" -seed="$fuzz_seed" -max_total_time="$seconds" -timeout=10 \
        -print_final_stats=1 "$corpus" >"$logs/$target.log" 2>&1 || status=$?
    echo "=== fuzz $target: $((SECONDS - start)) s, exit $status" >>"$logs/$target.log"
    rm -rf "$corpus"
    return $status
}
# One target per core at a time: each is single-threaded and runs for a fixed time.
run_fuzzers() {
    local status=0 target
    export -f fuzz
    export seeds logs fuzz_seed fuzz_seconds slow_fuzz_targets slow_fuzz_seconds
    { printf '%s\n' $slow_fuzz_targets; printf '%s\n' "${fuzz_targets[@]}" | grep -vxF -f <(printf '%s\n' $slow_fuzz_targets); } |
        xargs -P "$jobs" -I{} bash -c 'fuzz "$1"' _ {} || status=$?
    for target in "${fuzz_targets[@]}"; do
        cat "$logs/$target.log"
    done
    return $status
}
phase fuzz run_fuzzers
