#!/usr/bin/env bash
# The graph toolbar and its shape popup on the running processor, with the factory shapes
# installed: the browse button opens the popup, a click on a shape makes it the time-warp curve
# and leaves the popup open, a click outside closes it; reset loads "Basic/-- Init --" and undo
# brings the previous curve back.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_start "$1" --component graphtools --factory

curve() { harness_cmd probe curve | tr -d ' '; }
# Toolbar icons (design units): browse (147, 54, 224, 88), reset (1008, 54, 88, 88).
browse_x=259 icon_y=98 reset_x=1052
# Shape rows in the popup (0, 192, 1863, 2182): the list starts at (623, 252), 204 per row;
# "Basic" (the first tab) is sorted by name: -- Init --, Half Echo, Ramp Down, Ramp Up, ...
row_x=1100
row_y() { echo $((192 + 60 + $1 * 204 + 102)); }

start=$(curve)
[ -n "$start" ] || ui_fail "no curve"
ui_screenshot "$UI_ARTIFACTS/closed.png"

ui_click $browse_x $icon_y
harness_wait "probe popup" open 5
# The popup's background, right of the tabs and below the last row.
ui_wait_pixel 1500 2300 "23 23 23"
ui_screenshot "$UI_ARTIFACTS/open.png"

ui_click $row_x "$(row_y 2)"
ui_wait_for 5 '[ "$(curve)" != "$start" ]' || ui_fail "a click on Ramp Down did not change the curve"
ramp_down=$(curve)
case "$ramp_down" in
    *'"x":0.0,"y":1.0'*'"x":1.0,"y":0.0'*) ;;
    *) ui_fail "the curve is not Ramp Down: $ramp_down" ;;
esac
[ "$(harness_cmd probe popup)" = open ] || ui_fail "the popup closed after loading a shape"
ui_screenshot "$UI_ARTIFACTS/ramp-down.png"

# A click outside the popup closes it.
ui_click 2800 1100
harness_wait "probe popup" closed 5
ui_wait_pixel 1500 2300 "12 12 12"

# Reset loads the initial shape, which is not Ramp Down; undo brings Ramp Down back.
ui_click $reset_x $icon_y
ui_wait_for 5 '[ "$(curve)" != "$ramp_down" ]' || ui_fail "reset did not change the curve"
# The initial shape is the curve a new instance starts with.
init='{"points":[{"x":0.0,"y":1.0,"t":0.0},{"x":0.5,"y":0.8,"t":1.0},{"x":1.0,"y":1.0,"t":-0.3}]}'
[ "$(curve)" = "$init" ] || ui_fail "reset did not load the initial shape: $(curve)"
ui_screenshot "$UI_ARTIFACTS/reset.png"
harness_cmd undo >/dev/null
ui_wait_for 5 '[ "$(curve)" = "$ramp_down" ]' || ui_fail "undo did not bring the previous curve back: $(curve)"
ui_screenshot "$UI_ARTIFACTS/undone.png"
