#!/bin/bash
# Installs, when missing, every Debian package that the build and the tests need.
set -euo pipefail
packages=(
    cmake g++ make ninja-build
    qtbase5-dev qtbase5-private-dev qttools5-dev qttools5-dev-tools qttranslations5-l10n
    libmbedtls-dev zlib1g-dev
    tango-icon-theme desktop-file-utils
    clang libclang-rt-14-dev lld
    lldb-14 python3-lldb-14 llvm-14
    xvfb xauth
    # A desktop as users have one for the window tests: a window manager and a panel with a tray.
    openbox tint2 x11-utils
    # A user's drags on that desktop: pointer and keys as a person gives them.
    xdotool
    # A hung test's stacks: QtTest's function time-out and the tests' exit watchdog call it.
    gdb
    # systemd-analyze checks the timers' calendars; its set-up starts nothing where no
    # service manager runs, as in a container.
    systemd
    dbus-daemon
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
