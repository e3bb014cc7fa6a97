#!/usr/bin/env bash
# Resting the pointer on a control shows its help in a dark box above it (below for the dice);
# switching help off hides the box at once; the box never takes the clicks meant for controls.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_start "$1" --component controls

ui_move 700 1500                                     # the ping-pong switch at (400, 1200) 624 wide
ui_wait_for 30 '[ "$(harness_cmd probe tooltip | cut -d" " -f1)" = shown ]' || ui_fail "no help over the switch"
read -r _ x y w h <<<"$(harness_cmd probe tooltip)"
[ "$x $w $((y + h))" = "262 900 1150" ] || ui_fail "the box is at $x, $y, $w x $h, not centred 50 above the switch"
ui_wait_for 30 '[ "$(ui_pixel 712 $((y + h / 2)) | cut -d" " -f1)" -lt 110 ]' || ui_fail "no dark box above the switch"
ui_screenshot "$UI_ARTIFACTS/help-pingpong.png"

ui_click 700 1500                                    # the click reaches the switch under the box
harness_wait "get pingpong" 1.000000 30

ui_move 2510 1510                                    # the dice: below
ui_wait_for 30 '[ "$(harness_cmd probe tooltip | cut -d" " -f3)" = 1770 ]' || ui_fail "the dice's help is not below it"
ui_screenshot "$UI_ARTIFACTS/help-dice.png"

harness_cmd probe tooltips off >/dev/null
[ "$(harness_cmd probe tooltip)" = hidden ] || ui_fail "switching help off left the box up"
ui_move 1600 1500                                    # another control: still nothing
sleep 0.2
[ "$(harness_cmd probe tooltip)" = hidden ] || ui_fail "help came back while switched off"

harness_cmd probe tooltips on >/dev/null
ui_move 700 1500
ui_wait_for 30 '[ "$(harness_cmd probe tooltip | cut -d" " -f1)" = shown ]' || ui_fail "help did not come back"

ui_move 3000 3500                                    # bare background: nothing
ui_wait_for 30 '[ "$(harness_cmd probe tooltip)" = hidden ]' || ui_fail "the box stays over the background"
echo "hover-help flow passed"
