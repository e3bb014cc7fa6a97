#!/usr/bin/env bash
# Two harness windows side by side: each answers its own commands, and input and pixels are
# taken from the window the helpers are pointed at.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_start "$1" --component testpanel --width 400
harness_start_as right "$1" --component testpanel --width 400 --position 500,0

harness_use right
[ "$HARNESS_X" = 500 ] || ui_fail "the second window is at x = $HARNESS_X, expected 500"
harness_cmd theme light >/dev/null
ui_wait_pixel 2664 1200 "232 233 237"
ui_click 1000 1200
harness_wait "get pingpong" 1.000000 30

harness_use main
ui_wait_pixel 2664 1200 "24 26 31"
[ "$(harness_cmd theme)" = dark ] || ui_fail "the first window's theme changed"
[ "$(harness_cmd get pingpong)" = 0.000000 ] || ui_fail "the click reached the first window's processor"
ui_screenshot "$UI_ARTIFACTS/left.png"

harness_stop right
harness_cmd ping >/dev/null
echo "two-windows flow passed"
