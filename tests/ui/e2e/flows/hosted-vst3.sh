#!/usr/bin/env bash
# The built VST3, hosted as a host hosts it: its own window opens at 652 x 885 and draws; a drag
# on "Resolution" in that window moves the host's parameter by half its range per 140 pixels;
# Ctrl+Z and Ctrl+Shift+Z typed into the plug-in's window undo and redo the drag.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"
source "$(dirname "$0")/../editor-checks.sh"
[ -n "${VORTELLE_VST3_BUNDLE:-}" ] || ui_fail "VORTELLE_VST3_BUNDLE names no bundle"

harness_start "$1" --vst3 "$VORTELLE_VST3_BUNDLE"
[ "$(harness_cmd size)" = "652 885" ] || ui_fail "first window $(harness_cmd size), expected 652 x 885"
harness_cmd params >"$UI_ARTIFACTS/params.json"
grep -q '"name": *"Resolution"' "$UI_ARTIFACTS/params.json" || ui_fail "the host sees no \"Resolution\""

# The plug-in paints its own window, after the host's: wait for its top bar.
ui_wait_for 10 '[ "$(ui_brightness "$(ui_pixel 2000 40)")" -ge 5 ]' || ui_fail "the plug-in's window stayed empty"
ui_wait_for 10 '[ "$(harness_cmd blocks)" -gt 50 ]' || ui_fail "the host's audio thread does not run"
ui_screenshot "$UI_ARTIFACTS/open.png"

# Keys reach the plug-in through its own X window inside the host's.
HARNESS_FOCUS_WID=$(ui_embedded_window 652 885)
[ -n "$HARNESS_FOCUS_WID" ] || ui_fail "no window of the plug-in inside the host's"
editor_check_knob_drag_undo
ui_screenshot "$UI_ARTIFACTS/redone.png"
harness_stop
echo "hosted VST3 flow passed; screenshots in $UI_ARTIFACTS"
