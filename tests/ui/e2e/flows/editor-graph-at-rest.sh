#!/usr/bin/env bash
# With nothing playing (no audio thread, as the Standalone without an audio device) the graph
# still shows what the controls say: after the dice, clicked with its help box hanging over the
# graph, the whole graph shows the new graph controls, not only the part the box covered.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_start "$1" --editor --no-audio

# The graph editor takes the view's 342..2376 band.
graph="0 342 3728 2034"

# The dice at (3261, 0, 103, 342); its help hangs below it, over the graph. The dice's result is
# random: it is thrown again until the grid (the graph's Quantize) has changed.
quantize=$(harness_cmd get "Graph Quantization")
hover_dice()
{
    if [ $((SECONDS % 3)) = 0 ]; then ui_move 3330 200; fi
    ui_move 3312 171
    [ "$(harness_cmd hoverhelp | cut -d" " -f1)" = shown ]
}
for throw in 1 2 3 4 5 6; do
    ui_wait_for 30 hover_dice || ui_fail "no help over the dice"
    [ "$throw" = 1 ] && ui_screenshot "$UI_ARTIFACTS/help-over-graph.png"
    ui_click 3312 171
    ui_wait_for 5 '[ "$(harness_cmd get "Graph Quantization")" != "$quantize" ]' && break
    [ "$throw" = 6 ] && ui_fail "six throws of the dice left the graph's Quantize at $quantize"
done
echo "Quantize went from $quantize to $(harness_cmd get "Graph Quantization") at throw $throw"

# The pointer rests on the bottom bar's right end, away from every control; the help box goes.
ui_move 3690 5030
ui_wait_for 30 '[ "$(harness_cmd hoverhelp)" = hidden ]' || ui_fail "the help box stays up"
# The view's clock looks for changes ten times a second at rest.
sleep 0.5
ui_screenshot "$UI_ARTIFACTS/after-dice.png"

# Drawn again as a whole, the graph must look the same: nothing animates.
harness_cmd repaint >/dev/null
ui_screenshot "$UI_ARTIFACTS/repainted.png"
if ui_area_changed "$UI_ARTIFACTS/after-dice.png" $graph 20; then
    compare -fuzz 10% "$UI_ARTIFACTS/after-dice.png" "$UI_ARTIFACTS/repainted.png" "$UI_ARTIFACTS/stale.png" 2>/dev/null || true
    ui_fail "the graph showed a stale picture: $UI_AREA_CHANGED pixels changed when drawn again (stale.png)"
fi

harness_stop
echo "editor graph-at-rest flow passed; screenshots in $UI_ARTIFACTS"
