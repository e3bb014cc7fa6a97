#!/usr/bin/env bash
# The preset browser on the real factory content: pack cards with pictures, INIT first; typing
# narrows the list; a pack card scrolls the list to its header; a click loads a preset (before,
# load, after); a double click loads it once; next reveals the loaded row; the colour filter;
# deleting a user preset after confirming; previous and random.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_bin="$1"
ui_factory_data "$harness_bin" browser
data="$UI_DATA"

# A user pack with two presets to delete from, next to the factory packs.
user_pack="$data/TOVO Audio/presets/Vortelle/My Sketches"
mkdir -p "$user_pack"
some_preset="$(find "$data/TOVO Audio/presets/Vortelle/Glitch" -name '*.tovo' | head -n 1)"
for name in "Sketch One" "Sketch Two"; do
    sed -e "s/\"name\": *\"[^\"]*\"/\"name\": \"$name\"/" -e 's/"preset_id": *"[^"]*"/"preset_id": ""/' \
        "$some_preset" > "$user_pack/$name.tovo"
done

harness_start "$harness_bin" --component browser --data "$data"

# Body origin in the browser box: (160, 90). Preset list at body (230, 70): box (390, 160), rows
# 44 high. Pack column at body (4, 68): box (164, 158), cards 200 high.
row_y() { echo $((160 + 44 * $1 + 22)); }

harness_wait "probe selected" "Glitch" 30
rows=$(harness_cmd probe rows)
case "$rows" in P:INIT,H:*) ;; *) ui_fail "INIT is not the first row: $rows" ;; esac
ui_screenshot "$UI_ARTIFACTS/start.png"

# Typing narrows the rows.
ui_click 600 122
ui_type "basic"
harness_wait "probe search" "basic" 30
narrowed=$(harness_cmd probe rows)
all_count=$(echo "$rows" | tr ',' '\n' | grep -c '^P:')
narrow_count=$(echo "$narrowed" | tr ',' '\n' | grep -c '^P:' || true)
[ "$narrow_count" -ge 1 ] && [ "$narrow_count" -lt "$all_count" ] || ui_fail "search kept $narrow_count of $all_count presets: $narrowed"
echo "$narrowed" | tr ',' '\n' | grep '^P:' | grep -qiv basic && ui_fail "a row without the search text: $narrowed"
ui_screenshot "$UI_ARTIFACTS/search.png"
ui_key ctrl+a BackSpace
harness_wait "probe search" "" 30

# A pack card scrolls the preset list so that the pack's header is at its top.
ui_click 274 $((158 + 200 * 2 + 80))
ui_wait_for 30 '[ "$(harness_cmd probe view)" -gt 0 ]' || ui_fail "the pack card did not scroll the list"
third_pack=$(harness_cmd probe selected)
ui_screenshot "$UI_ARTIFACTS/pack-scrolled.png"

# Scroll a little further: the header stays pinned at the top.
ui_wheel 700 600 down 2
ui_wait_for 30 '[ "$(harness_cmd probe view)" -gt 0 ]'
ui_screenshot "$UI_ARTIFACTS/pinned-header.png"

# A click on a preset row: before, load, after; the list does not jump.
view_before=$(harness_cmd probe view)
harness_cmd probe clear >/dev/null
ui_click 600 $((160 + 44 * 3 + 22))
ui_wait_for 30 'harness_cmd probe events | grep -q "loaded("' || ui_fail "no load: $(harness_cmd probe events)"
events=$(harness_cmd probe events)
case "$events" in selected\(*\),before,*loaded\(*) ;; *) ui_fail "row click events: $events" ;; esac
[ "$(harness_cmd probe view)" = "$view_before" ] || ui_fail "the list jumped after a row click"
ui_screenshot "$UI_ARTIFACTS/row-loaded.png"

# A double click loads once and reports once.
harness_cmd probe clear >/dev/null
ui_double_click 600 $((160 + 44 * 5 + 22))
ui_wait_for 30 'harness_cmd probe events | grep -q "double("' || ui_fail "no double click: $(harness_cmd probe events)"
events=$(harness_cmd probe events)
[ "$(echo "$events" | tr ',' '\n' | grep -c '^loaded(')" = 1 ] || ui_fail "a double click loaded more than once: $events"
[ "$(echo "$events" | tr ',' '\n' | grep -c '^before$')" = 1 ] || ui_fail "a double click asked before more than once: $events"
[ "$(echo "$events" | tr ',' '\n' | grep -c '^double(')" = 1 ] || ui_fail "two double-click reports: $events"

harness_cmd probe clear >/dev/null
# Next: before, load, after, and the list reveals the row.
ui_click $((160 + 646 + 8)) $((90 + 22 + 8))
ui_wait_for 30 'harness_cmd probe events | grep -q "loaded("' || ui_fail "next loaded nothing: $(harness_cmd probe events)"
ui_screenshot "$UI_ARTIFACTS/next.png"

# Previous and random load too.
harness_cmd probe clear >/dev/null
ui_click $((160 + 600 + 8)) $((90 + 22 + 8))
ui_wait_for 30 'harness_cmd probe events | grep -q "loaded("' || ui_fail "previous loaded nothing"
harness_cmd probe clear >/dev/null
ui_click $((160 + 746 + 12)) $((90 + 18 + 12))
ui_wait_for 30 'harness_cmd probe events | grep -q "loaded("' || ui_fail "random loaded nothing"

# Hover help: resting on the delete button names it within a few ticks of 5 Hz; the search
# field has no label.
ui_move 1010 120
harness_wait "probe tooltip" "Delete preset" 30
sleep 0.3 # the label is shown; let the window paint it before the picture
ui_screenshot "$UI_ARTIFACTS/hover-help.png"
ui_move 500 122
harness_wait "probe tooltip" "none" 30

# Colour filter (box = body + (160, 90)): the filter button opens its panel; no factory preset is
# yellow, so "Yellow" leaves bare pack headers; "Grey" brings every preset back.
ui_click 872 120
ui_click 769 123
ui_wait_for 30 '! harness_cmd probe rows | tr "," "\n" | grep -q "^P:"' || ui_fail "yellow kept presets: $(harness_cmd probe rows)"
ui_screenshot "$UI_ARTIFACTS/colour-yellow.png"
ui_click 734 123
ui_wait_for 30 'harness_cmd probe rows | tr "," "\n" | grep -q "^P:Basic Glitch"' || ui_fail "grey lost presets"
ui_click 699 123
ui_click 872 120

# Deleting a user preset asks first; "delete" removes the file and its row.
ui_click 600 122
ui_type "sketch"
harness_wait "probe search" "sketch" 30
[ "$(harness_cmd probe rows)" = "H:My Sketches,P:Sketch One,P:Sketch Two" ] || ui_fail "sketch rows: $(harness_cmd probe rows)"
ui_click 600 "$(row_y 1)"
harness_wait "probe current" "Sketch One" 30
ui_click 1010 120
harness_wait "probe dialog" "Delete preset Sketch One" 30
[ -f "$user_pack/Sketch One.tovo" ] || ui_fail "deleted before the answer"
ui_screenshot "$UI_ARTIFACTS/delete-question.png"
ui_click 747 320
ui_wait_for 30 '[ ! -e "$user_pack/Sketch One.tovo" ]' || ui_fail "the preset file is still there"
harness_wait "probe rows" "H:My Sketches,P:Sketch Two" 30
harness_wait "probe dialog" "none" 30
ui_screenshot "$UI_ARTIFACTS/deleted.png"

# The eye on the Harmonic card (the second card, box (164, 358)) hides the pack from the list and
# darkens its card; a second click shows it again.
harness_cmd probe clear >/dev/null
ui_click 600 122
ui_key ctrl+a BackSpace
harness_wait "probe search" "" 30
ui_move 274 458
ui_move 199 380
ui_click 199 380
ui_wait_for 30 '! harness_cmd probe rows | tr "," "\n" | grep -q "^H:Harmonic$"' || ui_fail "the eye did not hide Harmonic: $(harness_cmd probe rows)"
ui_move 274 458
ui_screenshot "$UI_ARTIFACTS/pack-hidden.png"
ui_move 199 380
ui_click 199 380
ui_wait_for 30 'harness_cmd probe rows | tr "," "\n" | grep -q "^H:Harmonic$"' || ui_fail "the eye did not show Harmonic again"

harness_stop
echo "preset browser flow passed; screenshots in $UI_ARTIFACTS"
