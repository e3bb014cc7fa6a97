#!/usr/bin/env bash
# Two plug-in windows side by side: the help box appears only in the window under the pointer.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

harness_start "$1" --component controls --width 400
harness_start_as right "$1" --component controls --width 400 --position 500,0

harness_use main
ui_move 700 1500
ui_wait_for 30 '[ "$(harness_cmd probe tooltip | cut -d" " -f1)" = shown ]' || ui_fail "no help in the window under the pointer"
harness_use right
for _ in 1 2 3 4 5; do
    [ "$(harness_cmd probe tooltip)" = hidden ] || ui_fail "help appeared in the window the pointer is not over"
    sleep 0.1
done

ui_move 2510 1510
ui_wait_for 30 '[ "$(harness_cmd probe tooltip | cut -d" " -f1)" = shown ]' || ui_fail "no help in the right window"
harness_use main
ui_wait_for 30 '[ "$(harness_cmd probe tooltip)" = hidden ]' || ui_fail "the left window kept its box after the pointer left"
harness_stop right
echo "hover-help-two-windows flow passed"
