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
harness_cmd set Resolution 0.2 >/dev/null
harness_wait_near "get Resolution" 0.2 0.000001 10
ui_wait_for 10 'ui_area_changed "$UI_ARTIFACTS/open.png" 202 2892 606 606' \
    || ui_fail "the knob did not turn when the host set \"Resolution\" ($UI_AREA_CHANGED pixels changed)"
echo "the knob changed in $UI_AREA_CHANGED pixels"
ui_screenshot "$UI_ARTIFACTS/set-by-host.png"
harness_stop
echo "hosted LV2 flow passed; screenshots in $UI_ARTIFACTS"
