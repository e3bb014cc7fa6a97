#!/usr/bin/env bash
# The time-warp graph in the plug-in's own window: dragging a point changes the host state's
# curve and Ctrl+Z brings it back, Ctrl+Shift+Z redoes it; VISUALIZER off in the gear's popup
# leaves the graph without waveform pixels, and on brings them back.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_start "$1" --editor
ui_wait_for 30 '[ "$(harness_cmd blocks)" -gt 200 ]' || ui_fail "the audio thread is not running"

# The graph editor takes the view's 342..2376 band; its graph area is inset by 50.
gx() { awk -v x="$1" 'BEGIN { print 50 + x * 3628 }'; }
gy() { awk -v y="$1" 'BEGIN { print 392 + (1 - y) * 1934 }'; }
curve() { harness_cmd state | sed -E 's/.*"timeWarp1": *(\{"points": *\[[^]]*\]\}).*/\1/'; }

before=$(curve)
case "$before" in
    *'"x": 0.5, "y": 0.8'*) ;;
    *) ui_fail "the curve does not start with its middle point at (0.5, 0.8): $before" ;;
esac

# Without a grid the point follows the pointer exactly, so its position tells the drag's end.
[ "$(harness_cmd get "Graph Quantization")" = 0.000000 ] || ui_fail "the graph starts with a grid"
middle_y() { curve | grep -o '"y": *[-0-9.e]*' | sed -n 2p | sed -E 's/.*: *//'; }

ui_drag "$(gx 0.5)" "$(gy 0.8)" "$(gx 0.5)" "$(gy 0.35)" 8
# The window hears the moves in its own time and the curve changes with the first of them; a
# quiet spell proves nothing on a loaded machine. Wait for the last move (the release comes
# right after it, and before any later key).
ui_wait_for 30 '_ui_near "$(middle_y)" 0.35 0.01' || ui_fail "the dragged point did not arrive at 0.35: $(curve)"
dragged=$(curve)
ui_screenshot "$UI_ARTIFACTS/dragged.png"

ui_key ctrl+z
ui_wait_for 30 '[ "$(curve)" = "$before" ]' || ui_fail "Ctrl+Z did not restore the curve: $(curve)"
ui_key ctrl+shift+z
ui_wait_for 30 '[ "$(curve)" = "$dragged" ]' || ui_fail "Ctrl+Shift+Z did not redo the drag: $(curve)"
ui_key ctrl+z
ui_wait_for 30 '[ "$(curve)" = "$before" ]' || ui_fail "the second Ctrl+Z did not restore the curve"

# Profile-coloured pixels in the middle of the graph, below the curve: only the wet waveform
# puts them there.
waveform_pixels()
{
    local shot=$1 x y x2 y2
    read -r x y <<<"$(ui_point 200 "$(gy 0.62)")"
    read -r x2 y2 <<<"$(ui_point 3500 "$(gy 0.3)")"
    convert "$shot" -crop "$((x2 - x))x$((y2 - y))+$x+$y" txt:- | tail -n +2 |
        sed -E 's/^[^(]*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/' |
        awk '$1 - $2 > 40 { n++ } END { print n + 0 }'
}

ui_move 930 3300
ui_wait_for 30 'ui_screenshot "$UI_ARTIFACTS/visualizer-on.png"; [ "$(waveform_pixels "$UI_ARTIFACTS/visualizer-on.png")" -gt 100 ]' \
    || ui_fail "no waveform in the graph while playing"

# Gear, then VISUALIZER (the popup's third row), then a click outside closes the popup.
ui_click 3528 171
ui_wait_for 30 '[ "$(ui_brightness "$(ui_pixel 2800 420)")" -lt 20 ]' || ui_fail "the settings popup did not open"
ui_click 3480 682
ui_click 930 3300
ui_wait_for 30 'ui_screenshot "$UI_ARTIFACTS/visualizer-off.png"; [ "$(waveform_pixels "$UI_ARTIFACTS/visualizer-off.png")" = 0 ]' \
    || ui_fail "waveform pixels remain with VISUALIZER off"

ui_click 3528 171
ui_wait_for 30 '[ "$(ui_brightness "$(ui_pixel 2800 420)")" -lt 20 ]' || ui_fail "the settings popup did not open again"
ui_click 3480 682
ui_click 930 3300
ui_wait_for 30 'ui_screenshot "$UI_ARTIFACTS/visualizer-back.png"; [ "$(waveform_pixels "$UI_ARTIFACTS/visualizer-back.png")" -gt 100 ]' \
    || ui_fail "the waveform did not come back with VISUALIZER on"

harness_stop
echo "editor graph flow passed; screenshots in $UI_ARTIFACTS"
