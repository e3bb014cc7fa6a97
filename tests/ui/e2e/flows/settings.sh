#!/usr/bin/env bash
# The top bar of the plug-in's window: the gear's LIGHT THEME switch repaints the window in the
# light art and writes "config" at once; the lock shows the veil; the dice changes the sound.
set -euo pipefail
source "$(dirname "$0")/../harness.sh"

data="$UI_ARTIFACTS/data"
rm -rf "$data"
config="$data/TOVO Audio/settings/Vortelle/config"

harness_start "$1" --editor --data "$data"
curve() { harness_cmd state | sed -E 's/.*"timeWarp1": *(\{"points": *\[[^]]*\]\}).*/\1/'; }
curve_before=$(curve)
dark_top=$(ui_pixel 2000 40)
grep -q '"lightTheme": false' "$config" || ui_fail "a fresh config is not dark"

# Gear, then the LIGHT THEME switch (second row of the popup under the gear).
ui_click 3528 171
ui_wait_for 30 '[ "$(ui_brightness "$(ui_pixel 2800 420)")" -lt 20 ]' || ui_fail "the settings popup did not open"
ui_screenshot "$UI_ARTIFACTS/settings.png"
popup_pixel=$(ui_pixel 2800 420)
ui_click 3480 562
harness_wait theme light 30
ui_wait_for 30 'grep -q "\"lightTheme\": true" "$config"' || ui_fail "config does not hold the light theme"
# Closed by a click on the empty top bar between the preset bar and the lock, where nothing
# takes a click: the curve under the popup stays as it was.
ui_click 2990 171
ui_wait_for 30 '[ "$(ui_pixel 2800 420)" != "$popup_pixel" ]' || ui_fail "the settings popup did not close"
[ "$(curve)" = "$curve_before" ] || ui_fail "closing the settings popup changed the curve: $(curve)"
# The window repaints in the light art in its own time; a busy machine can take seconds.
light_top=""
turned_light() { light_top=$(ui_pixel 2000 40); [ "$(ui_brightness "$light_top")" -gt $(( $(ui_brightness "$dark_top") + 30 )) ]; }
ui_wait_for 30 turned_light || ui_fail "the top bar did not turn light: $dark_top -> $light_top"
ui_screenshot "$UI_ARTIFACTS/light.png"

# The lock dims the sections under its veil.
open_section=$(ui_pixel 900 3300)
ui_click 3111 171
ui_wait_for 30 '[ "$(ui_brightness "$(ui_pixel 900 3300)")" -lt "$(ui_brightness "$open_section")" ]' || ui_fail "no veil after the lock"
ui_screenshot "$UI_ARTIFACTS/locked.png"
ui_click 3111 171

# The dice gives the sound new values.
before="$(harness_cmd get Resolution) $(harness_cmd get Pitch) $(harness_cmd get Scatter)"
ui_click 3312 171
ui_wait_for 30 '[ "$(harness_cmd get Resolution) $(harness_cmd get Pitch) $(harness_cmd get Scatter)" != "$before" ]' \
    || ui_fail "the dice changed nothing"
harness_stop
echo "settings flow passed; screenshots in $UI_ARTIFACTS"
