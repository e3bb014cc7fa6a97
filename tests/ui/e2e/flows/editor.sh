#!/usr/bin/env bash
# The plug-in's own window in the harness: it opens at 652 x 885, the undo keys reach the undo
# history (a value set from outside and a knob drag), the logo mark bypasses and the bypass
# screen resumes, and the corner resizes at the design's aspect ratio with a still picture while
# dragging, remembered for the next window.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"
source "$(dirname "$0")/../editor-checks.sh"

data="$UI_ARTIFACTS/data"
rm -rf "$data"
config="$data/TOVO Audio/settings/Vortelle/config"

harness_start "$1" --editor --data "$data"
[ "$(harness_cmd size)" = "652 885" ] || ui_fail "first window $(harness_cmd size), expected 652 x 885"
ui_screenshot "$UI_ARTIFACTS/open.png"

# The top bar is the generated art, not the window's background.
top=$(ui_pixel 2000 40)
[ "$(ui_brightness "$top")" -ge 5 ] || ui_fail "top bar looks empty: $top"

# Ctrl+Z and Ctrl+Shift+Z, typed into the window, walk the undo history.
before=$(harness_cmd get Resolution)
harness_cmd set Resolution 0.8 >/dev/null
ui_click 1000 2800
ui_key ctrl+z
harness_wait "get Resolution" "$before" 30
ui_key ctrl+shift+z
harness_wait "get Resolution" 0.800000 30

# A drag on a knob is one step of the history too.
editor_check_knob_drag_undo

# A click on the maker's logo mark bypasses: the window darkens.
ui_click 3285 2433
harness_wait "get bypass" 1.000000 30
harness_wait bypassscreen shown 30
dark=$(ui_pixel 2000 40)
[ "$(ui_brightness "$dark")" -lt 15 ] || ui_fail "bypassed window not dark: $dark"
ui_screenshot "$UI_ARTIFACTS/bypassed.png"
ui_click 1864 1200
harness_wait "get bypass" 0.000000 30
harness_wait bypassscreen hidden 30

# The corner: drag it 100 pixels right and 120 down.
xdotool mousemove --sync --window "$HARNESS_WID" 648 881
xdotool mousedown 1
for i in $(seq 1 10); do
    xdotool mousemove --sync --window "$HARNESS_WID" $((648 + 10 * i)) $((881 + 12 * i))
    sleep 0.02
done
ui_wait_for 30 '[ "$(harness_cmd size)" != "652 885" ]' || ui_fail "the corner did not resize"
ui_screenshot "$UI_ARTIFACTS/mid-drag.png"
xdotool mouseup 1
# The release stores the scale; the last moves may still be reaching the window before it, so
# wait for the stored ratio to be the size the window ends at.
ratio="" w="" h=""
stored_ratio_matches()
{
    read -r w h <<< "$(harness_cmd size)"
    ratio=$(grep -o '"resizeRatio": *[0-9.]*' "$config" 2>/dev/null | grep -o '[0-9.]*$') || return 1
    _ui_near "$ratio" "$(awk -v w="$w" 'BEGIN { print w / 3728 }')" 0.0005
}
ui_wait_for 30 stored_ratio_matches || ui_fail "stored resizeRatio \"$ratio\" is not the window's width $w / 3728"
ui_expect_near "$(awk -v w="$w" -v h="$h" 'BEGIN { print w / h }')" 0.7368 0.005 "aspect after the drag"
ui_screenshot "$UI_ARTIFACTS/resized.png"
harness_stop

# A new window opens at the remembered scale.
harness_start "$1" --editor --data "$data"
read -r w2 h2 <<< "$(harness_cmd size)"
ui_expect_near "$w2" "$w" 1 "width of the new window"
ui_expect_near "$h2" "$h" 1 "height of the new window"
harness_stop
echo "editor flow passed; screenshots in $UI_ARTIFACTS"
