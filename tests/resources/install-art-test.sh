#!/usr/bin/env bash
# The art install fills in what is missing and keeps every file already in the settings folder.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

art="$work/art"
settings="$work/settings with space/Vortelle"
mkdir -p "$art/sd images/leftSectionHeaders" "$art/knobFrames/pitch/CLEAN WARP"
echo generated > "$art/sd images/warp.png"
echo generated > "$art/sd images/leftSectionHeaders/CLEAN WARP.png"
echo generated > "$art/knobFrames/pitch/CLEAN WARP/pitch_000.png"

# A user's own picture and one frame already installed.
mkdir -p "$settings/sd images" "$settings/knobFrames/pitch/CLEAN WARP"
echo mine > "$settings/sd images/warp.png"
echo mine > "$settings/knobFrames/pitch/CLEAN WARP/pitch_000.png"

fail() { echo "FAIL: $*" >&2; exit 1; }

"$script" "$art" "$settings"
[ "$(cat "$settings/sd images/warp.png")" = mine ] || fail "an existing picture was replaced"
[ "$(cat "$settings/knobFrames/pitch/CLEAN WARP/pitch_000.png")" = mine ] || fail "an existing frame was replaced"
[ "$(cat "$settings/sd images/leftSectionHeaders/CLEAN WARP.png")" = generated ] || fail "a missing picture was not installed"

# A second run changes nothing.
before=$(find "$settings" -type f -exec md5sum {} + | sort)
"$script" "$art" "$settings"
after=$(find "$settings" -type f -exec md5sum {} + | sort)
[ "$before" = "$after" ] || fail "a second install changed the settings folder"

# Without generated art it says so and installs nothing.
if "$script" "$work/nothing" "$work/empty" 2>/dev/null; then fail "missing art was reported as success"; fi
[ ! -e "$work/empty" ] || fail "a settings folder was made without art"
echo ok
