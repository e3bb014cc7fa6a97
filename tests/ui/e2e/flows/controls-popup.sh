#!/usr/bin/env bash
# The gear opens its popup; while it is open a click elsewhere only closes it (the button under
# that click hears nothing), and the gear itself closes it without opening it again.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_start "$1" --component controls

[ "$(harness_cmd probe popup)" = closed ] || ui_fail "the popup is open at the start"
ui_click 3378 250                                   # the gear
harness_wait "probe popup" open 30
ui_wait_for 30 '[ "$(ui_pixel 600 4400)" = "36 36 36" ]' || ui_fail "the popup is not drawn"
ui_screenshot "$UI_ARTIFACTS/popup-open.png"

ui_click 2510 1510                                  # the dice, outside the popup
harness_wait "probe popup" closed 30
[ "$(harness_cmd probe dice)" = 0 ] || ui_fail "the click that closed the popup reached the dice"
ui_wait_for 30 '[ "$(ui_pixel 600 4400)" != "36 36 36" ]' || ui_fail "the popup is still drawn"

ui_click 2510 1510                                  # now the dice hears it
harness_wait "probe dice" 1 30

ui_click 3378 250
harness_wait "probe popup" open 30
ui_click 1000 3000                                  # inside the popup: it stays
sleep 0.3
[ "$(harness_cmd probe popup)" = open ] || ui_fail "a click inside the popup closed it"
ui_click 3378 250                                   # the gear again closes it
harness_wait "probe popup" closed 30
sleep 0.3
[ "$(harness_cmd probe popup)" = closed ] || ui_fail "the gear's close reopened the popup"
ui_screenshot "$UI_ARTIFACTS/popup-closed.png"
echo "controls-popup flow passed"
