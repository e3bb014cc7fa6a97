#!/usr/bin/env bash
# A host automating a frame knob's and the band slider's parameters from the audio thread while
# the knobs, sliders and value fields are shown: the audio thread neither allocates nor locks
# beyond the listener lock JUCE takes in every host change, and the widgets settle on the
# parameters' last values.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_start "$1" --component knobs

for parameter in "Resolution" "Bandsplit Low Cutoff" "Wet Mix"; do
    harness_cmd guard reset >/dev/null
    harness_cmd automate "$parameter" 4 >/dev/null
    ui_wait_for 30 '[ "$(harness_cmd guard | cut -d" " -f2)" -ge 30 ]' || ui_fail "automating $parameter did not run"
    harness_cmd automate off >/dev/null
    report=$(harness_cmd guard)
    echo "guard ($parameter): $report"
    case "$report" in
        *"automation-beyond-listener-lock none process-block none"*) ;;
        *) ui_fail "the audio thread allocated or locked automating $parameter: $report" ;;
    esac
done
ui_screenshot "$UI_ARTIFACTS/automated.png"

# The band's shown pair keeps the gap whatever the host left.
read -r low high <<< "$(harness_cmd probe band)"
awk -v l="$low" -v h="$high" 'BEGIN { exit !(h - l >= 0.0499) }' || ui_fail "band shown as $low $high"
harness_wait "probe label Resolution" "RESOLUTION" 30
harness_stop
echo "knob automation flow passed"
