#!/usr/bin/env bash
# The modulation view as a person uses it: pick a source by its tab, drag the "lfo1" tab onto
# the "Resolution" knob to route it at 0.25, find the new link as the matrix's last row, make it
# bipolar there, then remove it.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_start "$1" --component advanced --width 860

link_count() { harness_cmd links | grep -o '"id"' | wc -l; }

# Tabs: 260 x 76 from design y 160; "lfo1" is the third, "rand2" the thirteenth.
tab_y() { echo $((160 + $1 * 76 + 38)); }

ui_click 130 "$(tab_y 12)"
harness_wait "probe tab" "rand2" 30
ui_screenshot "$UI_ARTIFACTS/rand2.png"

ui_click 130 "$(tab_y 2)"
harness_wait "probe tab" "lfo1" 30
ui_screenshot "$UI_ARTIFACTS/lfo1.png"

links_before=$(link_count)
rows_before=$(harness_cmd probe rows)

# "Resolution" is the first knob of the grid: cell (0, 2230, 745, 246). On the way the drop
# disc follows the pointer.
drag_to() { ui_move "$1" "$2"; sleep 0.02; }
ui_move 130 "$(tab_y 2)"
xdotool mousedown 1
for step in 1 2 3 4 5 6; do drag_to $((130 + step * 95)) $((350 + step * 190)); done
ui_wait_pixel 700 1490 "102 205 170" 40 30 || ui_fail "no drop disc under the pointer"
ui_screenshot "$UI_ARTIFACTS/dragging.png"
for step in 1 2 3 4; do drag_to $((700 - step * 82)) $((1490 + step * 216)); done
xdotool mouseup 1
xdotool windowfocus --sync "$HARNESS_WID"
ui_wait_for 30 '[ "$(link_count)" -eq $((links_before + 1)) ]' || ui_fail "the drop made no link"
harness_cmd links | grep -q '"sourceID": 2, "destinationID": 1, "amount": 0.25, "isBipolar": false, "linkType": 0' \
    || ui_fail "the new link is not lfo1 onto Resolution at 0.25: $(harness_cmd links)"
harness_wait "probe rows" "$((rows_before + 1))" 30
last=$rows_before
harness_wait "probe row $last" "LFO 1|Resolution|+|0.250|-|-" 30
ui_screenshot "$UI_ARTIFACTS/linked.png"

# "bi" on the new row.
read -r bx by <<<"$(harness_cmd probe control "$last" bi)"
ui_click "$bx" "$by"
harness_wait "probe row $last" "LFO 1|Resolution|+|0.250|-|bi" 30
harness_cmd links | grep -q '"sourceID": 2, "destinationID": 1, "amount": 0.25, "isBipolar": true' \
    || ui_fail "bi did not reach the link: $(harness_cmd links)"

# "remove" on it.
read -r rx ry <<<"$(harness_cmd probe control "$last" remove)"
ui_click "$rx" "$ry"
harness_wait "probe rows" "$rows_before" 30
ui_wait_for 30 '[ "$(link_count)" -eq "$links_before" ]' || ui_fail "remove left the link"
ui_screenshot "$UI_ARTIFACTS/removed.png"

harness_stop
echo "modulation view flow passed; screenshots in $UI_ARTIFACTS"
