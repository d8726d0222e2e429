#!/bin/sh
# Runs one test with a home, XDG folders and a temporary folder of its own, on the offscreen
# platform, so that no test touches the real home of whoever runs it (CI runs as root).
base=$(mktemp -d "${TMPDIR:-/tmp}/kavro-test.XXXXXX") || exit 1
mkdir -p "$base/home" "$base/config" "$base/data" "$base/cache" "$base/tmp"
mkdir -m 700 "$base/run"
export HOME="$base/home" XDG_CONFIG_HOME="$base/config" XDG_DATA_HOME="$base/data"
export XDG_CACHE_HOME="$base/cache" XDG_RUNTIME_DIR="$base/run" TMPDIR="$base/tmp"
export QT_QPA_PLATFORM=offscreen
# No test reaches the machine's logind, which would power it off or log its user out.
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$base/run/no-system-bus"
"$@"
rc=$?
rm -rf "$base"
exit $rc
