#!/bin/bash
# Runs a command on a desktop as users have one: an X server of its own (1024 x 768 unless
# KAVRO_DESKTOP_SCREEN names another), the openbox window manager and a 30-pixel tint2 panel
# with a tray at the bottom, so that windows get frames and the work area leaves the panel out.
# A window is dragged by its title bar or with Alt and the left button, maximised and restored by
# a double click on its title bar, and resized with Alt and the right button, without resistance at the screen's edges, so that a drag ends where it was let go.
# The command starts once the window manager has set that work area.
set -euo pipefail
screen=${KAVRO_DESKTOP_SCREEN:-1024x768x24}
panel_height=30
base=$(mktemp -d "${TMPDIR:-/tmp}/kavro-desktop.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$base"
}
trap cleanup EXIT

# The server names its own free display, so that several desktops may run at once; only a whole
# line names it, since "1" may be the start of "12". Without -noreset it would start afresh each
# time its last client leaves, as the check below does, and may refuse a client meanwhile.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$base/display" 2>"$base/xvfb.log" &
pids+=($!)
named() { [ "$(wc -l <"$base/display")" -ge 1 ]; }
for _ in $(seq 100); do
    named && break
    sleep 0.1
done
named || { echo "Xvfb did not start" >&2; cat "$base/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$base/display")"
# On a loaded machine the server may name its display before it takes the first client.
serving=no
for _ in $(seq 300); do
    xprop -root >/dev/null 2>&1 && serving=yes && break
    sleep 0.1
done
[ $serving = yes ] || { echo "Xvfb on $DISPLAY takes no clients" >&2; cat "$base/xvfb.log" >&2; exit 1; }

mkdir -p "$base/openbox"
cat >"$base/openbox/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
  <mouse>
    <dragThreshold>1</dragThreshold>
    <context name="Titlebar">
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
      <mousebind button="Left" action="DoubleClick"><action name="ToggleMaximize"/></mousebind>
    </context>
    <context name="Frame">
      <mousebind button="A-Left" action="Drag"><action name="Move"/></mousebind>
      <mousebind button="A-Right" action="Drag"><action name="Resize"/></mousebind>
    </context>
  </mouse>
</openbox_config>
EOF
openbox --config-file "$base/openbox/rc.xml" >"$base/openbox.log" 2>&1 &
pids+=($!)

cat >"$base/tint2rc" <<EOF
panel_items = T:S
panel_position = bottom center horizontal
panel_size = 100% $panel_height
panel_layer = top
strut_policy = follow_size
wm_menu = 0
systray_padding = 2 2 4
systray_icon_size = 22
EOF
tint2 -c "$base/tint2rc" >"$base/tint2.log" 2>&1 &
pids+=($!)

# The work area shrinks by the panel once both run; until then a window would be placed on the
# whole screen.
height=${screen#*x}
height=${height%%x*}
want=$((height - panel_height))
found=no
for _ in $(seq 200); do
    area=$(xprop -root _NET_WORKAREA 2>/dev/null || true)
    if [[ "$area" =~ =\ [0-9]+,\ [0-9]+,\ [0-9]+,\ ([0-9]+) ]] && [ "${BASH_REMATCH[1]}" -eq "$want" ]; then
        found=yes
        break
    fi
    sleep 0.1
done
if [ $found = no ]; then
    echo "the desktop's work area never left the panel out: ${area:-none}" >&2
    cat "$base/openbox.log" "$base/tint2.log" >&2
    exit 1
fi
status=0
QT_QPA_PLATFORM=xcb "$@" || status=$?
exit $status
