#!/usr/bin/env bash
# The time-warp graph as a person draws it, over the running processor's curve: a double-click
# adds a fourth point, dragging it lands on the 16-cell grid, a Shift-drag leaves a flat step,
# the playhead moves while audio plays, and undo takes the curve back to its three points.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_start "$1" --component graph --width 652

# The editor fills the panel's top 2034 units; its graph area is inset by 50 on every side.
gx() { awk -v x="$1" 'BEGIN { print 50 + x * 3628 }'; }
gy() { awk -v y="$1" 'BEGIN { print 50 + (1 - y) * 1934 }'; }
on_grid() { awk -v v="$1" 'BEGIN { d = v * 16 - int(v * 16 + 0.5); exit !(d < 1e-4 && d > -1e-4) }'; }

ui_wait_for 30 '[ "$(harness_cmd blocks)" -gt 100 ]' || ui_fail "the audio thread is not running"
initial=$(harness_cmd probe curve)
[ "$(harness_cmd probe count)" = 3 ] || ui_fail "the curve does not start with three points"
ui_screenshot "$UI_ARTIFACTS/start.png"

# Off the grid while there is none: the point goes exactly where the double-click was.
ui_double_click "$(gx 0.23)" "$(gy 0.47)"
harness_wait "probe count" 4 30 || ui_fail "a double-click did not add a point"
read -r x y <<<"$(harness_cmd probe point 1)"
ui_expect_near "$x" 0.23 0.01 "new point x"
ui_expect_near "$y" 0.47 0.01 "new point y"
ui_screenshot "$UI_ARTIFACTS/added.png"

# With 16 cells the dragged point snaps onto the grid, and the lines under it glow.
harness_cmd set "Graph Quantization" 0.2 >/dev/null
read -r px py <<<"$(harness_cmd probe at 1)"
ui_move "$px" "$py"
xdotool mousedown 1
for i in 1 2 3 4 5 6; do
    ui_move "$(awk -v a="$px" -v i=$i 'BEGIN { print a + 400 * i / 6 }')" "$(awk -v a="$py" -v i=$i 'BEGIN { print a - 300 * i / 6 }')"
    sleep 0.02
done
ui_screenshot "$UI_ARTIFACTS/dragging.png"
xdotool mouseup 1
# The window hears the last moves in its own time: wait for the point to arrive near the end.
x="" y=""
dragged_point_arrived() { read -r x y <<<"$(harness_cmd probe point 1)"; _ui_near "$x" 0.3125 0.07; }
ui_wait_for 30 dragged_point_arrived || ui_fail "dragged point x: got $x, expected 0.3125 +- 0.07"
on_grid "$x" && on_grid "$y" || ui_fail "the dragged point sits at $x $y, off the 16-cell grid"

# Shift-drag across the right half at a low level: a flat step from cell edge to cell edge.
ui_drag "$(gx 0.6)" "$(gy 0.2)" "$(gx 0.8)" "$(gy 0.2)" 8 shift
ui_screenshot "$UI_ARTIFACTS/step.png"
has_step()
{
    local count i x1 y1 x2 y2
    count=$(harness_cmd probe count)
    for i in $(seq 1 $((count - 1))); do
        read -r x1 y1 <<<"$(harness_cmd probe point $((i - 1)))"
        read -r x2 y2 <<<"$(harness_cmd probe point $i)"
        if awk -v a="$x1" -v b="$x2" -v c="$y1" -v d="$y2" \
            'BEGIN { exit !(c == d && c > 0.18 && c < 0.19 && a <= 0.6 && b >= 0.8) }'; then
            return 0
        fi
    done
    return 1
}
ui_wait_for 30 has_step || ui_fail "no flat step at 0.1875 across 0.6..0.8: $(harness_cmd probe curve)"

# The playhead: two screenshots half a second apart. Near the bottom of the graph nothing but
# the playhead bar changes between them (the waveforms stay above it, the curve is higher).
ui_move 1864 2300
row=$(ui_point 0 1904 | cut -d' ' -f2)
phase1=$(harness_cmd probe playhead)
ui_screenshot "$UI_ARTIFACTS/playhead-1.png"
sleep 0.5
# A starved audio thread or a late repaint leaves the second picture like the first for a while.
phase2=""
ui_wait_for 30 'phase2=$(harness_cmd probe playhead); [ "$phase1" != "$phase2" ]' || ui_fail "the playhead phase stayed at $phase1"
brighter_columns()
{
    # Columns of the row where the second picture is brighter than the first by 4 or more.
    paste <(convert "$1" -crop "${HARNESS_W}x1+0+$row" txt:- | tail -n +2) \
          <(convert "$2" -crop "${HARNESS_W}x1+0+$row" txt:- | tail -n +2) |
        sed -E 's/^([0-9]+),[0-9]+: \(([0-9]+),.*\t[0-9]+,[0-9]+: \(([0-9]+),.*/\1 \2 \3/' |
        awk '$3 - $2 >= 4 { print $1 }'
}
appeared="" left=""
playhead_moved_on_screen()
{
    ui_screenshot "$UI_ARTIFACTS/playhead-2.png"
    appeared=$(brighter_columns "$UI_ARTIFACTS/playhead-1.png" "$UI_ARTIFACTS/playhead-2.png" | tr '\n' ' ')
    left=$(brighter_columns "$UI_ARTIFACTS/playhead-2.png" "$UI_ARTIFACTS/playhead-1.png" | tr '\n' ' ')
    [ -n "$appeared" ] && [ -n "$left" ] &&
        awk -v a="${appeared%% *}" -v b="${left%% *}" 'BEGIN { exit !(a - b >= 3 || b - a >= 3) }'
}
ui_wait_for 30 playhead_moved_on_screen \
    || ui_fail "no playhead moved along row $row (appeared: $appeared; left: $left)"

# Undo, step by step, back to the curve as it started.
for _ in 1 2 3 4 5 6; do
    [ "$(harness_cmd probe curve)" = "$initial" ] && break
    harness_cmd undo >/dev/null
done
[ "$(harness_cmd probe curve)" = "$initial" ] || ui_fail "undo did not restore the curve: $(harness_cmd probe curve)"
[ "$(harness_cmd probe count)" = 3 ] || ui_fail "the restored curve does not have three points"
ui_screenshot "$UI_ARTIFACTS/undone.png"

harness_stop
echo "graph flow passed; screenshots in $UI_ARTIFACTS"
