#!/usr/bin/env bash
# The built Standalone application opens the plug-in's own window, which draws and can be
# captured, and quits cleanly when its window is closed. It runs on a data folder of its own,
# seeded with the installed art as an installer leaves it. Its waits are as long as the harness's:
# they end as soon as the window shows, and a loaded machine starts it slowly.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"
[ -x "${VORTELLE_STANDALONE:-}" ] || ui_fail "VORTELLE_STANDALONE names no application"

data="$UI_ARTIFACTS/data"
rm -rf "$data"
mkdir -p "$data/TOVO Audio/settings/Vortelle"
[ -d "${VORTELLE_DISK_ART:-}" ] && cp -r "$VORTELLE_DISK_ART/." "$data/TOVO Audio/settings/Vortelle/"

# The pointer rests away from the window, so no help bubble covers the picture.
xdotool mousemove 1910 1190
XDG_DATA_HOME="$data" HOME="$data" "$VORTELLE_STANDALONE" >"$UI_ARTIFACTS/standalone.log" 2>&1 &
app=$!
ui_at_exit '[ -z "$app" ] || { kill "$app" 2>/dev/null; wait "$app" 2>/dev/null; } || true'

ui_wait_for 90 'xdotool search --onlyvisible --pid $app >/dev/null 2>&1' || ui_fail "no Standalone window within 90 s"
HARNESS_WID=$(xdotool search --onlyvisible --pid $app | tail -n 1)
read -r w h <<<"$(xwininfo -id "$HARNESS_WID" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')"
# The editor fills the window below the application's title and message bars, inside its border.
border=$(((w - 652) / 2))
top=$((h - border - 885))
[ "$border" -ge 0 ] && [ "$border" -le 8 ] && [ "$top" -gt 0 ] || ui_fail "the Standalone window is $w x $h, not the plug-in's 652 x 885 with a frame"

# A design point of the editor as a pixel of a screenshot.
editor_pixel()
{
    local x y
    read -r x y <<<"$(awk -v x="$1" -v y="$2" -v s="$(awk 'BEGIN { print 652 / 3728 }')" -v b="$border" -v t="$top" \
        'BEGIN { printf "%d %d\n", b + int(x * s), t + int(y * s) }')"
    convert "$3" -format "%[fx:int(255*p{$x,$y}.r+0.5)] %[fx:int(255*p{$x,$y}.g+0.5)] %[fx:int(255*p{$x,$y}.b+0.5)]" info:
}
editor_drawn()
{
    ui_screenshot "$UI_ARTIFACTS/open.png"
    [ "$(ui_brightness "$(editor_pixel 2000 40 "$UI_ARTIFACTS/open.png")")" -ge 5 ]
}
ui_wait_for 30 editor_drawn || ui_fail "the plug-in's window in the Standalone stayed empty"

# Closing the window quits the application.
xdotool mousemove --window "$HARNESS_WID" $((w - 14)) 13 click 1
ui_wait_for 15 '! kill -0 $app 2>/dev/null' || ui_fail "the Standalone did not quit within 15 s of closing its window"
status=0
wait $app || status=$?
app=""
[ "$status" = 0 ] || ui_fail "the Standalone ended with status $status"
echo "Standalone flow passed; screenshot in $UI_ARTIFACTS/open.png"
