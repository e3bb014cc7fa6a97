#!/usr/bin/env bash
# A click on the profile bar's name opens the list of built-in profiles in their colours; picking
# DEGRADE WARP loads it into the processor, closes the list, and the bar on the screen reads
# DEGRADE WARP (compared with the panel painted showing that name, and not another).
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_start "$1" --component bars

# Profile bar (2495, 76, 1213, 150); its name between the arrows (2735, 76, 733, 150); the list
# under it, rows of 124 from y 226.
name_x=3101 name_y=151
row_y() { echo $((226 + $1 * 124 + 62)); }

start=$(harness_cmd probe profile)
[ "$start" != "DEGRADE WARP" ] || ui_fail "the flow needs another profile to start from"
ui_screenshot "$UI_ARTIFACTS/start.png"

ui_click $name_x $name_y
harness_wait "probe profilepopup" open 30
# Row 3 of the list is DEGRADE WARP, written in its blue on the dark row.
ui_wait_pixel 2510 "$(row_y 2)" "31 31 31" 2 30
ui_screenshot "$UI_ARTIFACTS/open.png"

ui_click $name_x "$(row_y 2)"
harness_wait "probe profile" "DEGRADE WARP" 30
harness_wait "probe profilepopup" closed 30
harness_cmd state | grep -q '"mode name": *"DEGRADE WARP"' || ui_fail "the processor's state does not name DEGRADE WARP"

# The screen shows what the bar paints for DEGRADE WARP, and not what it paints for CLEAN WARP.
ui_wait_pixel 2510 "$(row_y 2)" "$(ui_pixel 50 1300)" 2 30 # the list is gone from the screen
shot="$UI_ARTIFACTS/picked.png"
ui_screenshot "$shot"
harness_cmd probe paintprofile "DEGRADE WARP|$UI_ARTIFACTS/expected.png" >/dev/null
harness_cmd probe paintprofile "CLEAN WARP|$UI_ARTIFACTS/other.png" >/dev/null

read -r lx ly <<<"$(ui_point 2735 76)"
read -r rx ry <<<"$(ui_point 3468 226)"
crop="$((rx - lx))x$((ry - ly))+$lx+$ly"
convert "$shot" -crop "$crop" +repage "$UI_ARTIFACTS/name-shown.png"
differing()
{
    convert "$1" -crop "$crop" +repage "$UI_ARTIFACTS/name-painted.png"
    compare -metric AE -fuzz 12% "$UI_ARTIFACTS/name-shown.png" "$UI_ARTIFACTS/name-painted.png" null: 2>&1 || true
}
same=$(differing "$UI_ARTIFACTS/expected.png")
other=$(differing "$UI_ARTIFACTS/other.png")
pixels=$(( (rx - lx) * (ry - ly) ))
echo "name region: $pixels pixels, $same differ from DEGRADE WARP, $other from CLEAN WARP"
[ "${same%%.*}" -le $((pixels / 100)) ] || ui_fail "the bar on the screen does not read DEGRADE WARP ($same pixels differ)"
[ "${other%%.*}" -ge $((pixels / 50)) ] || ui_fail "the comparison cannot tell DEGRADE WARP from CLEAN WARP"

harness_stop
echo "profile-pick flow passed; screenshots in $UI_ARTIFACTS"
