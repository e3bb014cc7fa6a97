#!/usr/bin/env bash
# Dragging the window's corner keeps the design's aspect ratio, from a drag in any direction,
# and stops at the size limits.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_start "$1" --component corner
ratio=$(echo "3728 / 5060" | bc -l)

read -r x y w h <<<"$(harness_cmd probe window)"
[ "$w $h" = "369 500" ] || ui_fail "the window starts at $w x $h"

check_aspect()
{
    read -r x y w h <<<"$(harness_cmd probe window)"
    [ "$x $y" = "20 20" ] || ui_fail "the top-left corner moved to $x, $y"
    ui_expect_near "$(echo "$w / $h" | bc -l)" "$ratio" 0.004 "aspect after $1 ($w x $h)"
}

# Mostly sideways: the height follows the projection onto the ratio's diagonal.
ui_drag 369 500 469 520 6
check_aspect "a drag right"
expected_h=$(echo "500 + (100 * $ratio + 20) / ($ratio * $ratio + 1)" | bc -l)
ui_expect_near "$h" "$expected_h" 2 "height after a drag right"
[ "$(harness_cmd probe resizes)" = "1 1" ] || ui_fail "resize start and end were not told once"
ui_screenshot "$UI_ARTIFACTS/after-right.png"

read -r x y w h <<<"$(harness_cmd probe window)"
ui_drag $((20 + w - 10)) $((20 + h - 10)) $((20 + w - 10)) $((20 + h + 190)) 6
check_aspect "a drag down"

read -r x y w h <<<"$(harness_cmd probe window)"
ui_drag $((20 + w - 10)) $((20 + h - 10)) 5 5 8
check_aspect "a drag far up and left"
[ "$h" = 250 ] || ui_fail "a far drag up and left gives height $h, not the limit 250"
ui_screenshot "$UI_ARTIFACTS/smallest.png"
echo "corner-resize flow passed"
