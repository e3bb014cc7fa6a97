#!/usr/bin/env bash
# In the plug-in's own window: resting on the maker's logo mark shows its help (the cue that it
# bypasses), and with the lock veil on, the gear's settings popup opens above the veil and its
# switches work.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

data="$UI_ARTIFACTS/data"
rm -rf "$data"
harness_start "$1" --editor --data "$data"

# Resting on the mark shows its help, centred above it; the box is drawn there.
ui_move 1000 4000
hover_mark()
{
    if [ $((SECONDS % 3)) = 0 ]; then ui_move 3260 2430; fi
    ui_move 3285 2433
    [ "$(harness_cmd hoverhelp | cut -d" " -f1)" = shown ]
}
ui_wait_for 30 hover_mark || ui_fail "no help over the maker's mark"
read -r _ x y w h <<<"$(harness_cmd hoverhelp)"
[ "$((y + h))" = 2351 ] || ui_fail "the mark's help box is at $x, $y, $w x $h, not 50 above the mark"
# Left of its text the box is its own dark grey, whatever the graph shows behind it.
ui_wait_for 10 '_ui_colour_near "$(ui_pixel $((x + 70)) $((y + h / 2)))" "62 62 62" 20' || ui_fail "no box drawn: $(ui_pixel $((x + 70)) $((y + h / 2)))"
ui_screenshot "$UI_ARTIFACTS/mark-help.png"

# Lock veil on, then the gear: the popup lies above the veil, at its own colour.
ui_click 3111 171
ui_click 3528 171
ui_wait_pixel 3170 362 "31 31 31" 4 30
ui_screenshot "$UI_ARTIFACTS/settings-over-veil.png"
# LIGHT THEME is the second row: its switch at the right of the row.
ui_click 3480 560
harness_wait theme light 30
echo "editor top bar and mark flow passed"
