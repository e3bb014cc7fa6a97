#!/usr/bin/env bash
# Saving the sound from the plug-in's window into one of the user's packs: the preset bar's save
# button opens the browser on a name prompt, whose empty field shows "Type here" though it has the
# keyboard focus; a typed name and "continue" bring up the pack cards
# with the first pack chosen; choosing the second card and "save" writes the preset there, makes
# it the current preset, names it in the bar and marks its row in the list.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_bin="$1"
ui_factory_data "$harness_bin" editor-save
data="$UI_DATA"
packs="$UI_PACKS"
mkdir -p "$packs/Live Set" "$packs/My Sounds"

harness_start "$harness_bin" --editor --data "$data"

browser_box

# On a loaded machine a click can take seconds to arrive, and now and then the first one does
# not reach a window that has only just mapped. The clicks on the bar's save button and on a
# card change nothing when they arrive twice, so those are repeated while their result is
# missing; "continue" and "save" would then land on what replaced them, so those only wait.
click_until()
{
    local check=$1 tries
    shift
    for tries in 1 2 3; do
        "$@"
        ui_wait_for 6 "$check" && return 0
    done
    ui_fail "no result after three clicks ($*): $check"
}

# The bar's save button (design (2787, 171)) opens the panel on the name prompt.
click_until '[ "$(harness_cmd browserdialog)" = "Save preset" ]' ui_click 2787 171
harness_wait browser shown 5
ui_screenshot "$UI_ARTIFACTS/prompt.png"

# The field (240 x 36 round box (697, 280)) holds grey hint lettering while it is empty.
hint_pixels()
{
    local x1 y1 x2 y2
    read -r x1 y1 <<<"$(ui_point $(browser_point 587 266))"
    read -r x2 y2 <<<"$(ui_point $(browser_point 807 294))"
    convert "$1" -crop "$((x2 - x1))x$((y2 - y1))+$x1+$y1" txt:- | tail -n +2 |
        sed -E 's/^[^(]*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/' |
        awk '{ d1 = $1 - $2; d2 = $1 - $3; if (d1 < 0) d1 = -d1; if (d2 < 0) d2 = -d2 }
             $1 > 80 && $1 < 180 && d1 < 12 && d2 < 12 { n++ } END { print n + 0 }'
}
ui_wait_for 10 'ui_screenshot "$UI_ARTIFACTS/prompt.png"; [ "$(hint_pixels "$UI_ARTIFACTS/prompt.png")" -gt 10 ]' \
    || ui_fail "the empty name field shows no \"Type here\" ($(hint_pixels "$UI_ARTIFACTS/prompt.png") grey pixels)"

# The name field (box (697, 280)), then "continue" (box (747, 320)).
browser_click 697 280
ui_type "Night Drive"
browser_click 747 320
harness_wait savecards "Live Set*,My Sounds" 20
harness_wait browserdialog none 5
ui_screenshot "$UI_ARTIFACTS/cards.png"

# The second card (box (709, 376)), then "save" (box (764, 246)).
click_until '[ "$(harness_cmd savecards)" = "Live Set,My Sounds*" ]' browser_click 709 376
ui_screenshot "$UI_ARTIFACTS/chosen.png"
browser_click 764 246
harness_wait savecards hidden 20
harness_wait preset "Night Drive" 5
[ -f "$packs/My Sounds/Night Drive.tovo" ] || ui_fail "no preset file in My Sounds: $(ls "$packs/My Sounds")"
[ ! -e "$packs/Live Set/Night Drive.tovo" ] || ui_fail "the preset went into the first pack"
[ "$(harness_cmd browserdialog)" = none ] || ui_fail "a message after the save: $(harness_cmd browserdialog)"

# The new row is in sight and marked as the current one.
row=$(harness_cmd browserrow)
read -r row_x row_y <<<"${row##Night Drive }"
[ "${row% * *}" = "Night Drive" ] || ui_fail "the marked row is \"$row\""
read -r px py <<<"$(browser_point "$row_x" "$row_y")"
ui_wait_pixel "$px" "$py" "77 77 77" 12 5 || ui_fail "the new row is not lit: $(ui_pixel "$px" "$py")"
name=$(harness_cmd presetname)
[ "${name,,}" = "night drive" ] || ui_fail "the bar shows \"$name\""
ui_screenshot "$UI_ARTIFACTS/saved.png"

harness_stop
echo "editor save flow passed: Night Drive saved into My Sounds; screenshots in $UI_ARTIFACTS"
