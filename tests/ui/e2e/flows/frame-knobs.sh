#!/usr/bin/env bash
# The frame knobs drive the running processor: a vertical drag on "Resolution" raises it by half
# its range per 800 design units (140 pixels at 652 wide) with the value shown in the name strip
# while held; one wheel notch moves it; the name comes back after each touch.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

# Room above the window: the drag runs past its top edge, as a person's would.
harness_start "$1" --component knobs --width 652 --position 40,400

harness_cmd set Resolution 0.2 >/dev/null
harness_wait "probe label Resolution" "RESOLUTION" 30
ui_screenshot "$UI_ARTIFACTS/start.png"

# Knob box (202, 150, 606, 727): the knob is its top 606.
x=505 y=453
pixels_up=140
design_up=$(awk -v p=$pixels_up -v s="$HARNESS_SCALE" 'BEGIN { print p / s }')

ui_move $x $y
xdotool mousedown 1
for i in 1 2 3 4 5 6 7 8; do
    ui_move $x "$(awk -v y=$y -v d="$design_up" -v i=$i 'BEGIN { print y - d * i / 8 }')"
    sleep 0.02
    if [ $i = 4 ]; then
        text=$(harness_cmd probe label Resolution)
        [ "$text" != "RESOLUTION" ] && [ -n "$text" ] || ui_fail "the strip shows \"$text\" during the drag"
        ui_screenshot "$UI_ARTIFACTS/dragging.png"
    fi
done
xdotool mouseup 1
harness_wait_near "get Resolution" 0.70 0.02 30
harness_wait "probe label Resolution" "RESOLUTION" 30

# One notch down.
before=$(harness_cmd get Resolution)
ui_wheel $x $y down 1
ui_wait_for 30 '[ "$(harness_cmd get Resolution)" != "$before" ]' || ui_fail "a wheel notch left Resolution at $before"
after=$(harness_cmd get Resolution)
awk -v a="$after" -v b="$before" 'BEGIN { exit !(a < b) }' || ui_fail "wheel down raised Resolution from $before to $after"
harness_wait "probe label Resolution" "RESOLUTION" 30

# A host change moves the knob back.
harness_cmd set Resolution 0.9 >/dev/null
ui_screenshot "$UI_ARTIFACTS/end.png"
harness_stop
echo "frame knob flow passed; screenshots in $UI_ARTIFACTS"
