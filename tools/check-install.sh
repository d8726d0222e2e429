#!/bin/bash
# Installs a build into a temporary prefix and fails unless it holds the program and its picture
# decoder, its desktop entry and its icon in each hicolor size, each picture of the size its
# folder names.
set -uo pipefail
build=${1:?usage: check-install.sh BUILD_DIR}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || exit 1
status=0
fail() {
    echo "$1"
    status=1
}
[ -x "$prefix/bin/Kavro" ] || fail "bin/Kavro missing"
[ -x "$prefix/bin/kavro-picture-decoder" ] || fail "bin/kavro-picture-decoder missing"
[ -f "$prefix/share/applications/kavro.desktop" ] || fail "share/applications/kavro.desktop missing"
for size in 16 22 32 48; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/kavro.png
    if [ ! -f "$png" ]; then
        fail "${png#"$prefix"/} missing"
        continue
    fi
    # A PNG's width and height are the big-endian words at bytes 16 and 20.
    read -r width height < <(od -An -j16 -N8 -tu1 "$png" |
        awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
    [ "$width x $height" = "$size x $size" ] || fail "${png#"$prefix"/} is $width x $height"
done
[ $status -eq 0 ] && echo "install holds the program, its decoder, its entry and its icons"
exit $status
