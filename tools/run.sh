#!/bin/bash
# Sets up a fresh Debian 12 machine, builds Kavro and the bundled local service in build-run/
# (nothing else: the tests stay with test.sh) and starts Kavro against that service.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
# A folder configured before keeps its own generator.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
build=build-run
targets=(Kavro)
[ -d tests/peer ] && targets+=(kavro-peer)
# The test key's private half is public: a build that trusted it would update from anyone.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRO_UPDATE_KEY= >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
peer=$build/tests/kavro-peer
if [ -x "$peer" ]; then
    # What the service says goes to its log, not over the program's own output. Its files stay
    # in one folder from run to run, so that what was uploaded in one sitting downloads in the
    # next.
    store=$build/kavro-peer-store
    bash tools/bundled-service.sh "$peer" --store "$store" >"$build/kavro-peer.log" 2>&1 &
    peer_pid=$!
    trap 'kill "$peer_pid" 2>/dev/null' EXIT
    echo "The bundled service logs to $build/kavro-peer.log and keeps its files in $store"
fi
"$build/Kavro" "$@"
