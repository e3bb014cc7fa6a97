#!/usr/bin/env bash
# In the plug-in's own window: the profile bar's name opens the profile list over the PROFILE
# section; picking DEGRADE WARP loads it, closes the list, and the section art turns to the
# profile's blue.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_start "$1" --editor

# Profile bar (2495, 2750, 1213, 150); the list under it from y 2900, rows of 124.
name_x=3101 name_y=2825
row_y() { echo $((2900 + $1 * 124 + 62)); }
header_x=1700 header_y=2825 # the PROFILE header art, left of the bar

ui_click $name_x $name_y
ui_wait_pixel 2510 "$(row_y 2)" "31 31 31" 2 30
ui_screenshot "$UI_ARTIFACTS/open.png"

ui_click $name_x "$(row_y 2)"
ui_wait_for 30 'harness_cmd state | grep -q "\"mode name\": *\"DEGRADE WARP\""' || ui_fail "the processor did not load DEGRADE WARP"
# The list closes: the rows' dark block gives way to the section's knobs and texture.
ui_wait_for 30 '[ "$(ui_pixel 2510 "$(row_y 2)")" != "31 31 31" ]' || ui_fail "the profile list stayed open"
bluer_than() { local r g b; read -r r g b <<<"$(ui_pixel "$1" "$2")"; [ "$b" -gt $((r + $3)) ]; }
ui_wait_for 30 'bluer_than $header_x $header_y 0' || ui_fail "the PROFILE art did not turn blue: $(ui_pixel $header_x $header_y)"
# With the pointer away (no hover help over it) the bar shows the blue art around the name.
ui_move 500 170
ui_wait_for 30 'bluer_than 3420 2790 60' || ui_fail "the profile bar is covered: $(ui_pixel 3420 2790)"
ui_screenshot "$UI_ARTIFACTS/picked.png"

harness_stop
echo "profile-pick-window flow passed; screenshots in $UI_ARTIFACTS"
