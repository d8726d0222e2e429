#!/bin/bash
# Sets up a fresh Debian 12 machine, builds Kavro and starts it against the bundled local service.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
# The generator test.sh uses for the same folder; one configured before keeps its own.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
# The test key's private half is public, so a build that trusts it updates from anyone: clear it
# (test.sh sets it in the same build folder).
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRO_UPDATE_KEY= >/dev/null
cmake --build build -j "$(nproc)"
peer=build/tests/kavro-peer
if [ -x "$peer" ]; then
    # One file server beside the login host, and the web host on its default port.
    "$peer" --file-server 1:127.0.0.2:1099511627776 --file-server-port 47624 --web-port 47680 &
    trap 'kill $! 2>/dev/null' EXIT
fi
build/Kavro "$@"
