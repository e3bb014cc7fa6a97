#!/usr/bin/env bash
# Pack management in the browser on the real factory content: a typed name creates a pack and
# a reserved one is refused with a message; a user pack is exported through its card's menu to
# "<name>.ztovo" (the chooser is answered through the harness, as a person picks a file); that
# archive imported again asks about the existing pack, and "continue" replaces it.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_bin="$1"
ui_factory_data "$harness_bin" pack-archives
data="$UI_DATA"
pack="$UI_PACKS/My Sketches"
exports="$data/exports"
mkdir -p "$pack" "$exports"
some_preset="$(find "$UI_PACKS/Glitch" -name '*.tovo' | head -n 1)"
for name in "Sketch One" "Sketch Two"; do
    sed -e "s/\"name\": *\"[^\"]*\"/\"name\": \"$name\"/" -e 's/"preset_id": *"[^"]*"/"preset_id": ""/' \
        "$some_preset" > "$pack/$name.tovo"
done

harness_start "$harness_bin" --component browser --data "$data"
harness_wait "probe selected" "Glitch" 30

# Box points (the body sits at (160, 90)): the import and create buttons; over the preset list,
# the dialog's text field, its two buttons and its single button.
import_button="295 121"
create_button="330 121"
dialog_field="697 280"
dialog_action="747 320"
dialog_single="697 320"

# A reserved name is refused with a message; a free one makes a pack with a card of its own.
ui_click $create_button
harness_wait "probe dialog" "Create preset pack" 10
ui_click $dialog_field
ui_type "init"
ui_screenshot "$UI_ARTIFACTS/create-prompt.png"
ui_click $dialog_action
harness_wait "probe dialog" "Pack not created" 10
echo "refused: $(harness_cmd probe message)"
ui_screenshot "$UI_ARTIFACTS/create-refused.png"
ui_click $dialog_single
harness_wait "probe dialog" "none" 10
[ ! -e "$UI_PACKS/init" ] && [ ! -e "$UI_PACKS/INIT" ] || ui_fail "a pack folder for a reserved name"

ui_click $create_button
harness_wait "probe dialog" "Create preset pack" 10
ui_click $dialog_field
ui_type "Field Notes"
ui_click $dialog_action
ui_wait_for 10 '[ -d "$UI_PACKS/Field Notes" ]' || ui_fail "no folder for the new pack"
harness_wait "probe dialog" "none" 10
case ",$(harness_cmd probe cards)," in *",Field Notes,"*) ;; *) ui_fail "no card for the new pack: $(harness_cmd probe cards)" ;; esac

# The card of "My Sketches", scrolled into the pack column when it is below it.
card_origin()
{
    local at tries
    for tries in 1 2 3 4 5 6 7 8 9 10; do
        at=$(harness_cmd probe card "My Sketches")
        [ "$at" != hidden ] && { echo "$at"; return 0; }
        ui_wheel 274 700 down 2
        sleep 0.3
    done
    ui_fail "the card of My Sketches never came into the pack column"
}
read -r card_x card_y <<<"$(card_origin)"
# Its edit button, then "Export" in the menu that opens over the card.
ui_click $((card_x + 150)) $((card_y + 174))
ui_click $((card_x + 94)) $((card_y + 106))
harness_wait "probe chooser" "Export preset pack" 10
# Linux choosers add no extension to a typed name: the archive still gets ".ztovo".
harness_cmd probe answer "$exports/My Sketches" >/dev/null
ui_wait_for 10 '[ -s "$exports/My Sketches.ztovo" ]' || ui_fail "no archive: $(ls "$exports")"
[ "$(head -c 2 "$exports/My Sketches.ztovo")" = PK ] || ui_fail "the archive is not a zip file"
[ ! -e "$exports/My Sketches" ] || ui_fail "a file without the extension was written"
[ "$(harness_cmd probe dialog)" = none ] || ui_fail "a message after the export: $(harness_cmd probe message)"
echo "exported: $exports/My Sketches.ztovo ($(stat -c %s "$exports/My Sketches.ztovo") bytes)"

# A preset added since the export shows whether the pack is replaced by the archive's.
cp "$pack/Sketch One.tovo" "$pack/Sketch Three.tovo"

ui_click $import_button
harness_wait "probe chooser" "Import preset packs" 10
harness_cmd probe answer "$exports/My Sketches.ztovo" >/dev/null
harness_wait "probe dialog" "Import preset pack" 10
question=$(harness_cmd probe message)
echo "question: $question"
case "$question" in *'"My Sketches" which is already present'*) ;; *) ui_fail "unexpected question: $question" ;; esac
ui_screenshot "$UI_ARTIFACTS/import-question.png"
[ -f "$pack/Sketch Three.tovo" ] || ui_fail "the pack changed before the answer"
ui_click $dialog_action
echo "answer: continue"
ui_wait_for 10 '[ ! -e "$pack/Sketch Three.tovo" ]' || ui_fail "the pack was not replaced"
[ -f "$pack/Sketch One.tovo" ] && [ -f "$pack/Sketch Two.tovo" ] || ui_fail "the replaced pack lacks its presets: $(ls "$pack")"
harness_wait "probe dialog" "none" 10
rows=$(harness_cmd probe rows)
case ",$rows," in *",P:Sketch One,"*) ;; *) ui_fail "the replaced pack's presets are not listed: $rows" ;; esac
case ",$rows," in *",P:Sketch Three,"*) ui_fail "a preset of the old pack is still listed" ;; esac
echo "replaced: My Sketches now holds $(ls "$pack" | tr '\n' ' ')"
ui_screenshot "$UI_ARTIFACTS/imported.png"

harness_stop
echo "pack archives flow passed; screenshots in $UI_ARTIFACTS"
