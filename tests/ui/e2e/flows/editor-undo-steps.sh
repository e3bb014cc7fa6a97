#!/usr/bin/env bash
# Undo in the plug-in's window takes back what the user changed, one step per change: pressing
# and releasing a control without moving it (a knob, a slider, the band slider, a graph handle,
# a graph field) adds no step, so Ctrl+Z after a Feedback drag and such presses brings Feedback
# back at once. Switching the pitch snap on with a click snaps Pitch (+0.3 st) to the nearest
# semitone at once, and one Ctrl+Z takes back both the switch and the snap.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_start "$1" --editor

# A design length of `pixels` window pixels.
units() { awk -v p="$1" -v s="$HARNESS_SCALE" 'BEGIN { print p / s }'; }

# Feedback: the knob's box (1055, 3881, 606, 727), its face the top 606.
feedback_before=$(harness_cmd get Feedback)
ui_drag 1358 4184 1358 "$(awk -v u="$(units 100)" 'BEGIN { print 4184 - u }')" 8
ui_wait_for 30 '! _ui_near "$(harness_cmd get Feedback)" "$feedback_before" 0.05' || ui_fail "the drag did not raise Feedback"
feedback_dragged=$(harness_cmd get Feedback)
state_dragged=$(harness_cmd state)

# Presses that change nothing: the Scatter knob, the Mix slider, the Band slider's high end, the
# graph's middle point (0.5, 0.8) and its Length field.
for point in "505 4184" "700 4887" "2407 4887" "1864 779" "1398 2641"; do
    ui_click $point
done
# The last press has been handled once the window answers after it.
sleep 0.5
[ "$(harness_cmd state)" = "$state_dragged" ] || ui_fail "a press without a move changed the sound"
ui_screenshot "$UI_ARTIFACTS/pressed.png"

ui_key ctrl+z
harness_wait "get Feedback" "$feedback_before" 10
ui_key ctrl+shift+z
harness_wait "get Feedback" "$feedback_dragged" 10

# Pitch +0.3 st: 0.5 is 0 st, a semitone 1/48. The snap switch sits at (1545, 3620, 210, 210).
unsnapped=$(awk 'BEGIN { printf "%.6f", 0.5 + 0.3 / 48 }')
if [ "$(harness_cmd get PitchQuant)" != 0.000000 ]; then
    ui_click 1650 3725
    harness_wait "get PitchQuant" 0.000000 10
fi
harness_cmd set Pitch "$unsnapped" >/dev/null
ui_wait_for 10 'ui_screenshot "$UI_ARTIFACTS/pitch-unsnapped.png"; ui_area_changed "$UI_ARTIFACTS/pressed.png" 1055 3050 606 606 20' \
    || ui_fail "the Pitch knob did not show +0.3 st"
ui_click 1650 3725
harness_wait "get PitchQuant" 1.000000 10
harness_wait "get Pitch" 0.500000 10
ui_move 3690 5030
ui_screenshot "$UI_ARTIFACTS/pitch-snapped.png"

ui_key ctrl+z
harness_wait "get Pitch" "$unsnapped" 10
harness_wait "get PitchQuant" 0.000000 10
ui_key ctrl+shift+z
harness_wait "get PitchQuant" 1.000000 10
harness_wait "get Pitch" 0.500000 10

harness_stop
echo "editor undo-steps flow passed; screenshots in $UI_ARTIFACTS"
