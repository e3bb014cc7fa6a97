#!/usr/bin/env bash
# The preset library from the plug-in's window on the factory content: the bar's browser button
# opens the panel over a dark veil; a double click on a preset loads it, closes the panel and
# names it in the bar; a turned knob marks it modified; Ctrl+Z twice brings back the sound that
# was there before and no mark; the next arrow steps to the following preset.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_bin="$1"
ui_factory_data "$harness_bin" editor-presets
data="$UI_DATA"

harness_start "$harness_bin" --editor --data "$data"
[ "$(harness_cmd size)" = "652 885" ] || ui_fail "first window $(harness_cmd size)"

# Design points of the preset bar (y 171): name, browser button, next arrow.
bar_y=171
burger_x=2475
next_x=2681

browser_box

start_preset=$(harness_cmd preset)
start_sound=$(harness_cmd get Pitch)
[ -n "$start_preset" ] || ui_fail "no start preset"
# A loaded machine may show the window a moment before it has painted it.
ui_wait_for 10 '[ "$(ui_brightness "$(ui_pixel 57 2819)")" -gt 10 ]' || ui_fail "the window shows nothing at (57, 2819)"
lit=$(ui_pixel 57 2819)

# The browser button opens the panel over the veil.
ui_click "$burger_x" "$bar_y"
# A loaded machine can take seconds to deliver a click.
harness_wait browser shown 20
# The window repaints when it gets to it: a busy machine may show the veil a little later.
ui_wait_for 5 '[ "$(ui_brightness "$(ui_pixel 57 2819)")" -lt "$(( $(ui_brightness "$lit") * 6 / 10 ))" ]' \
    || ui_fail "the veil does not dim the window: $lit before, $(ui_pixel 57 2819) under the veil"
ui_screenshot "$UI_ARTIFACTS/browser.png"

# A double click on a preset row a few rows below the current one (the panel opens scrolled to
# it, its row third): the first row below it that loads something else.
loaded=""
for row in 3 4 5 6; do
    read -r rx ry <<<"$(browser_point 600 $((160 + 44 * row + 22)))"
    ui_double_click "$rx" "$ry"
    if ui_wait_for 5 '[ "$(harness_cmd browser)" = hidden ]'; then
        loaded=$(harness_cmd preset)
        break
    fi
done
[ -n "$loaded" ] && [ "$loaded" != "$start_preset" ] || ui_fail "a double click loaded no other preset ($loaded)"
shown=$(harness_cmd presetname)
[ "${shown,,}" = "${loaded,,}" ] || ui_fail "the bar shows \"$shown\" for \"$loaded\""
case "$shown" in [A-Z0-9]*) ;; *) ui_fail "the bar's name is not title case: $shown" ;; esac
[ "$(harness_cmd dirty)" = no ] || ui_fail "a fresh load is marked modified"
loaded_sound=$(harness_cmd get Pitch)
ui_screenshot "$UI_ARTIFACTS/loaded.png"

# Turning the first knob marks the preset modified within about 100 ms.
ui_drag 505 3195 505 2895 12
harness_wait dirty yes 5
ui_wait_for 3 '[ "$(harness_cmd presetname)" = "$shown*" ]' || ui_fail "no mark after an edit: $(harness_cmd presetname)"
ui_screenshot "$UI_ARTIFACTS/modified.png"
convert "$UI_ARTIFACTS/modified.png" -crop "$(ui_point 1808 190 | tr ' ' 'x')+$(ui_point 1114 76 | tr ' ' '+')" "$UI_ARTIFACTS/modified-name.png"

# Ctrl+Z undoes the turn, then the load: the start preset's sound, unmarked.
ui_key ctrl+z
harness_wait dirty no 5
harness_wait "get Pitch" "$loaded_sound" 5
ui_key ctrl+z
harness_wait preset "$start_preset" 5
harness_wait "get Pitch" "$start_sound" 5
harness_wait dirty no 5
name=$(harness_cmd presetname)
[ "${name,,}" = "${start_preset,,}" ] || ui_fail "after two undos the bar shows \"$name\""
ui_screenshot "$UI_ARTIFACTS/undone.png"

# The next arrow steps to the following preset.
ui_click "$next_x" "$bar_y"
ui_wait_for 5 '[ "$(harness_cmd preset)" != "$start_preset" ]' || ui_fail "the next arrow loaded nothing"
next_preset=$(harness_cmd preset)
ui_wait_for 3 '[ "$(harness_cmd presetname | tr A-Z a-z)" = "$(echo "$next_preset" | tr A-Z a-z)" ]' \
    || ui_fail "the bar shows $(harness_cmd presetname) after next to $next_preset"
ui_screenshot "$UI_ARTIFACTS/next.png"

harness_stop
echo "editor preset flow passed: $start_preset -> $loaded -> undo -> next $next_preset; screenshots in $UI_ARTIFACTS"
