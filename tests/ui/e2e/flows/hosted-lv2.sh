#!/usr/bin/env bash
# The built LV2 bundle, found by its URI and hosted as an LV2 host hosts it: its own window opens
# at 652 x 885 and draws, the host sees its parameters, and a value the host sets reaches it.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"
[ -n "${VORTELLE_LV2_URI:-}" ] || ui_fail "VORTELLE_LV2_URI names no plug-in"

harness_start "$1" --lv2 "$VORTELLE_LV2_URI"
[ "$(harness_cmd size)" = "652 885" ] || ui_fail "first window $(harness_cmd size), expected 652 x 885"
ui_wait_for 10 '[ "$(ui_brightness "$(ui_pixel 2000 40)")" -ge 5 ]' || ui_fail "the plug-in's window stayed empty"
ui_wait_for 10 '[ "$(harness_cmd blocks)" -gt 50 ]' || ui_fail "the host's audio thread does not run"
ui_screenshot "$UI_ARTIFACTS/open.png"

# What the host sees: every parameter with its value and the plug-in's text for it.
harness_cmd params >"$UI_ARTIFACTS/params.json"
grep -q '"name": *"Resolution"' "$UI_ARTIFACTS/params.json" || ui_fail "the host sees no \"Resolution\""
echo "hosted LV2 parameters: $(grep -o '"name": *"[^"]*"' "$UI_ARTIFACTS/params.json" | wc -l)"
grep -o '"name": *"[^"]*"' "$UI_ARTIFACTS/params.json" | sed 's/"name": *//' | paste -sd, -

# A value the host writes reaches the plug-in's window: the "Resolution" knob (its box at
# (202, 2892), 606 square) turns.
knob_area=$(awk -v s="$HARNESS_SCALE" 'BEGIN { printf "%dx%d+%d+%d", 606 * s, 606 * s, 202 * s, 2892 * s }')
convert "$UI_ARTIFACTS/open.png" -crop "$knob_area" +repage "$UI_ARTIFACTS/knob-before.png"
knob_changed()
{
    ui_screenshot "$UI_ARTIFACTS/set-by-host.png"
    convert "$UI_ARTIFACTS/set-by-host.png" -crop "$knob_area" +repage "$UI_ARTIFACTS/knob-after.png"
    changed=$(compare -metric AE -fuzz 10% "$UI_ARTIFACTS/knob-before.png" "$UI_ARTIFACTS/knob-after.png" null: 2>&1 || true)
    [ "${changed%%.*}" -gt 100 ] 2>/dev/null
}
harness_cmd set Resolution 0.2 >/dev/null
harness_wait_near "get Resolution" 0.2 0.000001 10
changed=0
ui_wait_for 10 knob_changed || ui_fail "the knob did not turn when the host set \"Resolution\" ($changed pixels changed)"
echo "the knob changed in $changed pixels"
harness_stop
echo "hosted LV2 flow passed; screenshots in $UI_ARTIFACTS"
