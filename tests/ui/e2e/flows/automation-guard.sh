#!/usr/bin/env bash
# A host automating the ping-pong switch from the audio thread while the window is open: the
# switch on screen follows, and the audio thread neither allocates nor locks beyond the one
# listener lock JUCE takes in every host change, whoever listens.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_start "$1" --component controls
centre="712 1512"

harness_cmd set pingpong 0 >/dev/null
ui_wait_for 30 '[ "$(harness_cmd probe pingpong)" = off ]' || ui_fail "the switch is not off"
off_pixel=$(ui_pixel $centre)

harness_cmd guard reset >/dev/null
harness_cmd automate pingpong 8 >/dev/null           # a flip every 8 blocks, about 43 ms
ui_wait_for 30 '[ "$(harness_cmd guard | cut -d" " -f2)" -ge 30 ]' || ui_fail "the automation did not run"
ui_screenshot "$UI_ARTIFACTS/automated.png"
harness_cmd automate off >/dev/null

# The switch settles on the parameter's last value within the poller's tick.
want=$([ "$(harness_cmd get pingpong)" = 1.000000 ] && echo on || echo off)
harness_wait "probe pingpong" "$want" 30
if [ "$want" = off ]; then harness_cmd set pingpong 1 >/dev/null; fi
ui_wait_for 30 '[ "$(ui_pixel '"$centre"')" != "'"$off_pixel"'" ]' || ui_fail "the switch's picture did not change"

report=$(harness_cmd guard)
echo "guard: $report"
case "$report" in
    *"automation-beyond-listener-lock none process-block none"*) ;;
    *) ui_fail "the audio thread allocated or locked: $report" ;;
esac
echo "automation-guard flow passed"
