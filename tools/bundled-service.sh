#!/bin/bash
# Starts the bundled local service as the first run has it: one file server beside the login
# host, and the web host on its default port. The first argument is the built kavro-peer; the
# rest go after these options, and a later option wins, so the end-to-end tests start the same
# service on ports of their own.
set -euo pipefail
peer=$1
shift
exec "$peer" --address 127.0.0.1 --file-server 1:127.0.0.2:1099511627776 \
    --file-server-port 47624 --web-port 47680 "$@"
