#!/usr/bin/env bash
# Runs one command on a private virtual X display and shuts the display down afterwards:
#     tests/ui/e2e/with-xvfb.sh COMMAND [ARGS...]
# Each run gets its own server on a free display number, so parallel test runs and other
# worktrees never share a screen. With VORTELLE_UI_DISPLAY set (e.g. ":0"), that display is used
# instead and no server is started (watching a run on a real desktop).
#
# No window manager runs. JUCE looks up the window-manager atoms without creating them and dies
# with BadAtom when one is missing, so they are created here before the command starts; -noreset
# keeps them alive when the last client disconnects.
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi

if [ -n "${VORTELLE_UI_DISPLAY:-}" ]; then
    export DISPLAY="$VORTELLE_UI_DISPLAY"
    exec "$@"
fi

if ! command -v Xvfb >/dev/null; then
    echo "with-xvfb: Xvfb is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vortelle-xvfb.XXXXXX")
xvfb_pid=""
cleanup()
{
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Display numbers start well above 0: a process that finds no DISPLAY falls back to ":0", so a
# server of ours there would be picked up by unrelated tests running in parallel (the headless
# host and unit tests), which then die when this server shuts down. A number another server holds
# makes Xvfb exit at once and the next one is tried; -displayfd reports readiness. The range is
# wide because servers left behind by killed runs hold their numbers until someone ends them.
display=""
range=2000
start=$(( $$ % range ))
for offset in $(seq 0 $(( range - 1 ))); do
    candidate=$(( 40 + (start + offset) % range ))
    [ -e "/tmp/.X${candidate}-lock" ] && continue
    # A server killed outright leaves its socket behind without its lock, and Xvfb will not
    # listen over it. A live server makes its lock before its socket, so a lockless socket older
    # than a minute is such a leftover.
    socket="/tmp/.X11-unix/X${candidate}"
    if [ -S "$socket" ] && [ -n "$(find "$socket" -mmin +1 2>/dev/null)" ]; then
        rm -f "$socket"
    fi
    : >"$work/display"
    # Nothing of ours draws with OpenGL, and setting up GLX is most of what a server costs to
    # start, which every interface test pays.
    Xvfb ":$candidate" -displayfd 3 -noreset -nolisten tcp -screen 0 1920x1200x24 -extension GLX \
        3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 1 200); do
        if [ -s "$work/display" ] && grep -q '^[0-9][0-9]*$' "$work/display"; then
            display=$(head -n1 "$work/display")
            break
        fi
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    [ -n "$display" ] && break
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
done
if [ -z "$display" ]; then
    echo "with-xvfb: no Xvfb display could be started:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$display"

# Setting a root property of type ATOM to an atom's name interns that atom (one atom per call:
# xprop reads the whole value as one name).
for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_CHANGE_STATE WM_STATE _NET_WM_PING \
            _NET_WM_STATE _NET_WM_STATE_HIDDEN _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL; do
    xprop -root -f _VORTELLE_WM_ATOM 32a -set _VORTELLE_WM_ATOM "$atom"
done

set +e
"$@"
status=$?
set -e
exit $status
