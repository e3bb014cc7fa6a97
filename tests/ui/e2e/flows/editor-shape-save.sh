#!/usr/bin/env bash
# A shape saved from the graph toolbar in the plug-in's own window, through the real save dialog,
# can be loaded again from the shape popup at once: the dialog opens in the shapes' "User"
# folder, the popup then has a "User" tab holding the new shape, and a click on it brings the
# saved curve back. A shape an earlier version saved straight into "sd shapes" is listed there
# too.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_bin="$1"
ui_factory_data "$harness_bin" shape-save
shapes="$UI_DATA/TOVO Audio/settings/Vortelle/sd shapes"
[ -d "$shapes/Basic" ] || ui_fail "no factory shapes in $shapes"
old_save='{"points":[{"x":0.0,"y":0.1,"t":0.0},{"x":0.5,"y":0.9,"t":0.0},{"x":1.0,"y":0.1,"t":0.0}]}'
printf '%s' "$old_save" >"$shapes/Old Save.shape"

harness_start "$harness_bin" --editor --data "$UI_DATA"

curve() { harness_cmd state | sed -E 's/.*"timeWarp1": *(\{"points": *\[[^]]*\]\}).*/\1/' | tr -d ' '; }
# The toolbar lies under the graph at (0, 2340, 3728, 196): browse icon (147, 54, 224, 88),
# save (506, 54, 84, 88), reset (1008, 54, 88, 88), random stepped (1320, 54, 239, 88).
browse_x=259 save_x=548 reset_x=1052 steppy_x=1439 icon_y=2438
# The popup covers the WARP column from (0, 2532): folder tabs 204 high from 60 down, sorted by
# name (Basic, Curves, Steps, User); the shape list from 623 right, 204 per row.
tab_x=300
tab_y() { echo $((2532 + 60 + $1 * 204 + 102)); }
row_x=1100
row_y() { echo $((2532 + 60 + $1 * 204 + 102)); }
popup_x=1500 popup_y=4640

# A curve of its own to save: a random stepped one.
before=$(curve)
ui_click $steppy_x $icon_y
ui_wait_for 30 '[ "$(curve)" != "$before" ]' || ui_fail "the random stepped button did not change the curve"
saved=$(curve)

# The save dialog: JUCE's own file browser, a window of its own.
ui_click $save_x $icon_y
dialog=""
ui_wait_for 30 'dialog=$(xdotool search --onlyvisible --name "Save Your Graph!" | head -n 1); [ -n "$dialog" ]' \
    || ui_fail "no save dialog"
xdotool windowfocus --sync "$dialog"
import -window "$dialog" "$UI_ARTIFACTS/dialog.png"
# Its file name box takes the keys once clicked (bottom of the browser, right of its label).
read -r dw dh <<<"$(xwininfo -id "$dialog" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')"
xdotool mousemove --window "$dialog" $((dw / 2)) $((dh - 64)) click 1
xdotool windowfocus --sync "$dialog"
xdotool type --delay 30 "MyShape"
xdotool key Return
ui_wait_for 30 '[ -f "$shapes/User/MyShape.shape" ]' \
    || ui_fail "MyShape was not saved into the User folder: $(cd "$shapes" && find . -name '*.shape' -newer Basic | tr '\n' ' ')"
ui_wait_for 30 '! xdotool search --onlyvisible --name "Save Your Graph!" >/dev/null' || ui_fail "the dialog stayed open"

# Another curve, so the load shows.
ui_click $reset_x $icon_y
ui_wait_for 30 '[ "$(curve)" != "$saved" ]' || ui_fail "reset did not change the curve"

ui_click $browse_x $icon_y
ui_wait_pixel $popup_x $popup_y "23 23 23" 2 30
ui_click $tab_x "$(tab_y 3)"
sleep 0.5
ui_screenshot "$UI_ARTIFACTS/user-tab.png"

# Rows by name: MyShape, Old Save.
ui_click $row_x "$(row_y 0)"
ui_wait_for 30 '[ "$(curve)" = "$saved" ]' || ui_fail "a click on MyShape did not bring the saved curve back: $(curve)"
ui_click $row_x "$(row_y 1)"
ui_wait_for 30 '[ "$(curve)" = "$old_save" ]' || ui_fail "a click on Old Save did not load it: $(curve)"
ui_screenshot "$UI_ARTIFACTS/old-save-loaded.png"

harness_stop
echo "editor shape save flow passed; screenshots in $UI_ARTIFACTS"
