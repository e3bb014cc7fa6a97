#!/usr/bin/env bash
# The graph toolbar in the plug-in's own window, with the factory shapes installed: the browse
# button opens the shape popup over the WARP column, a click on a shape makes it the time-warp
# curve of the host state, a click on the empty top bar closes the popup without touching the
# curve, and Ctrl+Z brings the previous curve back.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_start "$1" --editor --factory

curve() { harness_cmd state | sed -E 's/.*"timeWarp1": *(\{"points": *\[[^]]*\]\}).*/\1/' | tr -d ' '; }
# The toolbar lies under the graph at (0, 2340, 3728, 196); its browse icon at (147, 54, 224, 88)
# inside it. The popup covers the WARP column from (0, 2532): its shape list starts 60 down and
# 623 right, 204 per row; "Basic" (the first tab) is sorted by name: -- Init --, Half Echo,
# Ramp Down, ...
browse_x=259 browse_y=2438
row_x=1100
row_y() { echo $((2532 + 60 + $1 * 204 + 102)); }
# The popup's own background, below its last row; the WARP section's art while it is closed.
popup_x=1500 popup_y=4640
# Between the preset bar and the lock: nothing there takes a click.
empty_x=2990 empty_y=171

before=$(curve)
case "$before" in
    *'"points":['*) ;;
    *) ui_fail "no time-warp curve in the host state: $before" ;;
esac
closed_pixel=$(ui_pixel $popup_x $popup_y)
ui_screenshot "$UI_ARTIFACTS/closed.png"

ui_click $browse_x $browse_y
ui_wait_pixel $popup_x $popup_y "23 23 23" 2 30
[ "$closed_pixel" != "23 23 23" ] || ui_fail "the WARP section already reads as the popup's background"
ui_screenshot "$UI_ARTIFACTS/open.png"

ui_click $row_x "$(row_y 2)"
ui_wait_for 30 '[ "$(curve)" != "$before" ]' || ui_fail "a click on Ramp Down did not change the curve"
ramp_down=$(curve)
case "$ramp_down" in
    *'"x":0.0,"y":1.0'*'"x":1.0,"y":0.0'*) ;;
    *) ui_fail "the curve is not Ramp Down: $ramp_down" ;;
esac
ui_screenshot "$UI_ARTIFACTS/ramp-down.png"

ui_click $empty_x $empty_y
ui_wait_pixel $popup_x $popup_y "$closed_pixel" 8 30
[ "$(curve)" = "$ramp_down" ] || ui_fail "closing the popup changed the curve: $(curve)"
ui_screenshot "$UI_ARTIFACTS/picked.png"

ui_key ctrl+z
ui_wait_for 30 '[ "$(curve)" = "$before" ]' || ui_fail "Ctrl+Z did not restore the previous curve: $(curve)"
ui_screenshot "$UI_ARTIFACTS/undone.png"

harness_stop
echo "editor graph shapes flow passed; screenshots in $UI_ARTIFACTS"
