# Checks of the plug-in's own window shared by the flows that show it, in the harness
# (--editor) or hosted from the built bundles (--vst3): they talk to whichever harness is current
# and name parameters as both do. Source after harness.sh.
#
#   editor_check_knob_drag_undo   a drag of 140 pixels up on "Resolution" raises it by half its
#                                 range; Ctrl+Z restores it, Ctrl+Shift+Z redoes the drag

editor_check_knob_drag_undo()
{
    # The "Resolution" knob: box (202, 2892, 606, 727) of the editor, the knob its top 606.
    local x=505 y=3195 start=0.2
    local previous
    previous=$(harness_cmd get Resolution)
    ui_screenshot "$UI_ARTIFACTS/knob-before.png"
    harness_cmd set Resolution $start >/dev/null
    harness_wait_near "get Resolution" $start 0.000001 30
    # The window shows a new value when it next polls the parameter (a hosted plug-in's, after
    # the host has passed it on): a press before then would drag from the old value.
    if ! _ui_near "$previous" $start 0.01; then
        ui_wait_for 10 'ui_area_changed "$UI_ARTIFACTS/knob-before.png" 202 2892 606 606' \
            || ui_fail "the knob did not turn to the value set from outside"
    fi

    local top
    top=$(awk -v y=$y -v s="$HARNESS_SCALE" 'BEGIN { print y - 140 / s }')
    ui_drag $x $y $x "$top" 8
    harness_wait_near "get Resolution" 0.70 0.02 30
    local dragged
    dragged=$(harness_cmd get Resolution)
    echo "Resolution rose by $(awk -v a="$dragged" -v b=$start 'BEGIN { printf "%.4f", a - b }') for a drag of 140 pixels up"
    ui_screenshot "$UI_ARTIFACTS/knob-dragged.png"

    ui_key ctrl+z
    harness_wait_near "get Resolution" $start 0.000001 30
    ui_key ctrl+shift+z
    harness_wait "get Resolution" "$dragged" 30
}
