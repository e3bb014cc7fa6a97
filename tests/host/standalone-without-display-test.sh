#!/usr/bin/env bash
# The Standalone started where there is no display to open its window on: it must say so on
# its error output and end with a failure status, not crash and not hang.
#
#   standalone-without-display-test.sh <Standalone executable>
set -uo pipefail

app=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# A display that names no server, and no display at all (JUCE then tries ":0", so that case
# runs only where no server answers there).
cases=(":4093")
[ -e /tmp/.X11-unix/X0 ] || cases+=("")

failed=0
for display in "${cases[@]}"; do
    if [ -n "$display" ]; then
        env_display=(DISPLAY="$display")
    else
        env_display=()
    fi
    err=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
              "${env_display[@]}" timeout 60 "$app" 2>&1 >/dev/null)
    rc=$?
    label="DISPLAY=${display:-(unset)}"
    if [ "$rc" -eq 0 ] || [ "$rc" -ge 124 ]; then
        echo "$label: exit status $rc (expected a plain failure: not 0, no signal, no timeout)"
        failed=1
    fi
    if ! grep -q "no display to open the window on" <<<"$err"; then
        echo "$label: no message about the missing display; it printed:"
        echo "$err"
        failed=1
    fi
done

exit $failed
