#!/usr/bin/env bash
# The band-split slider moves only the end picked at the press, by half the relative mouse
# travel, shows "< value" in its name column while held and its name after; "Mix" follows a drag.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_start "$1" --component knobs --width 652

harness_cmd set "Bandsplit Low Cutoff" 0.2 >/dev/null
harness_cmd set "Bandsplit High Cutoff" 0.8 >/dev/null
harness_wait "probe band" "0.200000 0.800000" 30

# Band: (202, 1300, 1600, 200) with a 310 name column at the left, so the slider is 1290 wide
# at x 512; its handles sit at 647 + 1020 x value.
y=1400
high_x=$(awk 'BEGIN { print 647 + 1020 * 0.8 }')
ui_move "$high_x" $y
xdotool mousedown 1
for i in 1 2 3 4 5 6; do
    ui_move "$(awk -v x="$high_x" -v i=$i 'BEGIN { print x - 258 * i / 6 }')" $y
    sleep 0.02
done
text=$(harness_cmd probe name 1)
case "$text" in "< "*) ;; *) ui_fail "the band's name column shows \"$text\" while held" ;; esac
ui_screenshot "$UI_ARTIFACTS/band-held.png"
xdotool mouseup 1

harness_wait_near "get Bandsplit High Cutoff" 0.70 0.02 30
[ "$(harness_cmd get Bandsplit Low Cutoff)" = 0.200000 ] || ui_fail "the low end moved"
harness_wait "probe name 1" "BAND" 30

# Mix: (202, 1050, 1600, 200), name column 180 at the left: a drag of 400 units raises it by 0.25.
harness_cmd set "Wet Mix" 0.5 >/dev/null
ui_drag 1100 1150 1500 1150 8
harness_wait_near "get Wet Mix" 0.75 0.02 30
harness_wait "probe name 0" "MIX" 30

ui_screenshot "$UI_ARTIFACTS/end.png"
harness_stop
echo "band slider flow passed; screenshots in $UI_ARTIFACTS"
