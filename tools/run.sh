#!/bin/bash
# Sets up a fresh Debian 12 machine, builds Kavro and starts it against the bundled local service.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
peer=build/tests/kavro-peer
if [ -x "$peer" ]; then
    "$peer" &
    trap 'kill $! 2>/dev/null' EXIT
fi
build/Kavro "$@"
