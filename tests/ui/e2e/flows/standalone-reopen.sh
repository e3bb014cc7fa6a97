#!/usr/bin/env bash
# With a window manager running, the Standalone reopens where and as large as it was closed,
# start after start. Under a window manager the first moments of a window race with the manager
# taking it over; the place at the screen's top edge is where that race was lost, now and then,
# so the window is stored there and reopened many times.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"
[ -x "${VORTELLE_STANDALONE:-}" ] || ui_fail "VORTELLE_STANDALONE names no application"
command -v openbox >/dev/null || ui_fail "openbox is not installed (scripts/install-deps.sh installs it)"

starts=${VORTELLE_REOPEN_STARTS:-20}
data="$UI_ARTIFACTS/data"
rm -rf "$data"
mkdir -p "$data/TOVO Audio/settings/Vortelle" "$data/.config"
[ -d "${VORTELLE_DISK_ART:-}" ] && cp -r "$VORTELLE_DISK_ART/." "$data/TOVO Audio/settings/Vortelle/"
settings="$data/.config/Vortelle.settings"

HOME="$data" openbox >"$UI_ARTIFACTS/openbox.log" 2>&1 &
wm=$!
ui_at_exit '{ kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; } || true'
ui_wait_for 30 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' || ui_fail "openbox did not start"
xdotool mousemove 1910 1190

app=""
ui_at_exit '[ -z "$app" ] || { kill "$app" 2>/dev/null; wait "$app" 2>/dev/null; } || true'

# Starts the application, waits for its window and a moment for the window manager to settle it,
# and reads its geometry into WIDTH, HEIGHT, X and Y.
open_window()
{
    XDG_DATA_HOME="$data" HOME="$data" "$VORTELLE_STANDALONE" >>"$UI_ARTIFACTS/standalone.log" 2>&1 &
    app=$!
    ui_wait_for 90 'xdotool search --onlyvisible --pid $app >/dev/null 2>&1' || ui_fail "no Standalone window within 90 s"
    wid=$(xdotool search --onlyvisible --pid $app | tail -n 1)
    sleep 2
    eval "$(xdotool getwindowgeometry --shell "$wid")"
}

# Closes the window by its close button, as a user does, and waits for the application to end.
close_window()
{
    xdotool mousemove --window "$wid" $((WIDTH - 14)) 13 click 1
    xdotool mousemove 1910 1190
    ui_wait_for 15 '! kill -0 $app 2>/dev/null' || ui_fail "the Standalone did not quit within 15 s of closing its window"
    wait "$app" || ui_fail "the Standalone ended with a failure status"
    app=""
}

open_window
width=$WIDTH height=$HEIGHT
close_window
for start in $(seq 1 "$starts"); do
    [ -f "$settings" ] || ui_fail "closing the Standalone stored no settings"
    sed -i -e 's/name="windowX" val="[-0-9]*"/name="windowX" val="100"/' \
           -e 's/name="windowY" val="[-0-9]*"/name="windowY" val="0"/' "$settings"
    open_window
    read -r w h x y <<<"$WIDTH $HEIGHT $X $Y"
    [ "$w $h $x $y" = "$width $height 100 0" ] || import -window root "$UI_ARTIFACTS/reopen-$start.png"
    close_window
    [ "$w $h $x $y" = "$width $height 100 0" ] \
        || ui_fail "start $start reopened at $w x $h at ($x, $y), not where it was closed: $width x $height at (100, 0)"
    grep -q 'name="windowX" val="100"' "$settings" && grep -q 'name="windowY" val="0"' "$settings" \
        || ui_fail "start $start stored another place on closing"
done
echo "Standalone reopen flow passed: $starts starts at $width x $height at (100, 0)"
