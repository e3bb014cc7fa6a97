#!/usr/bin/env bash
# The harness window appears on the virtual display; its theme command flips the test panel's
# colour on the screen; a click, a drag and typed text reach the panel and the processor.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_start "$1" --component testpanel

# Centre of the panel's bare background area, in design units.
bg_x=2664 bg_y=1200
ui_wait_pixel $bg_x $bg_y "24 26 31"
ui_screenshot "$UI_ARTIFACTS/dark.png"

[ "$(harness_cmd theme light)" = light ] || ui_fail "theme light"
ui_wait_pixel $bg_x $bg_y "232 233 237"
ui_screenshot "$UI_ARTIFACTS/light.png"
harness_cmd theme dark >/dev/null
ui_wait_pixel $bg_x $bg_y "24 26 31"

# The toggle square (400, 600, 1200, 1200) drives "pingpong".
[ "$(harness_cmd get pingpong)" = 0.000000 ] || ui_fail "pingpong starts off"
ui_click 1000 1200
harness_wait "get pingpong" 1.000000 30
ui_wait_pixel 1000 1200 "255 126 178"

# The strip (400, 2200, 2928, 400) sets "Wet Mix" by position: halfway is 0.5.
ui_drag 500 2400 1864 2400 8
harness_wait_near "get Wet Mix" 0.5 0.01 30

# Typed text reaches the focused text field.
ui_click 1800 3200
ui_type "grain cloud"
harness_wait "probe text" "grain cloud" 30

# The audio thread plays into the processor while the window is open.
first=$(harness_cmd blocks)
ui_wait_for 30 '[ "$(harness_cmd blocks)" -gt $((first + 20)) ]' || ui_fail "the audio thread is not rendering"

bounds=$(harness_cmd bounds)
set -- $bounds
[ "$3 $4" = "652 885" ] || ui_fail "window size $3 x $4, expected 652 x 885"
ui_screenshot "$UI_ARTIFACTS/end.png"
harness_stop
echo "smoke flow passed; screenshots in $UI_ARTIFACTS"
