# Shell helpers for end-to-end flows: start vortelle_uiharness, talk its line protocol, and drive
# its window with xdotool at design coordinates. Source this file from a flow under flows/; the
# flow runs inside with-xvfb.sh, which provides DISPLAY. No window manager runs: every click is
# followed by `xdotool windowfocus --sync`, so keys go to the harness window.
#
#   harness_start BINARY [HARNESS ARGS...]   starts the harness and waits for its window
#   harness_start_as NAME BINARY [ARGS...]   the same for a further harness (use --position
#                                            to keep the windows apart); harness_use NAME
#                                            makes it the one the other helpers talk to
#   harness_cmd COMMAND...                   sends one command; prints the payload of "ok",
#                                            fails with the message of "err"
#   harness_stop [NAME]                      "quit", then waits (every harness: at exit)
#   ui_point X Y                             window pixel of design point (X, Y)
#   ui_move X Y | ui_click X Y [BUTTON] | ui_double_click X Y
#   ui_drag X1 Y1 X2 Y2 [STEPS] [MODIFIER]   press, move in steps, release (MODIFIER e.g. shift)
#   ui_type TEXT | ui_key KEY...             to the focused control (xdotool key names: ctrl+z)
#   ui_wheel X Y up|down [NOTCHES]
#   ui_screenshot FILE                       the window's client area as PNG
#   ui_pixel X Y [FILE]                      "R G B" at a design point (fresh screenshot when no FILE)
#   ui_wait_pixel X Y "R G B" [TOLERANCE] [SECONDS]
#   ui_area_changed FILE X Y W H [PIXELS]    true when the design box (X, Y, W, H) of a fresh
#                                            screenshot differs from FILE's in more than PIXELS
#                                            pixels (default 100); UI_AREA_CHANGED holds the count
#   ui_brightness "R G B"                    brightness 0..100 (the largest channel)
#   ui_wait_for SECONDS 'SHELL TEST'         polls until the test (evaluated anew each time)
#                                            succeeds, e.g. '[ "$(harness_cmd blocks)" -gt 99 ]'
#   harness_wait COMMAND PAYLOAD [SECONDS]   polls a harness command until it answers PAYLOAD
#   harness_wait_near COMMAND VALUE TOLERANCE [SECONDS]   ... until it answers a number near VALUE
#   ui_expect_near ACTUAL EXPECTED TOLERANCE MESSAGE
#   ui_fail MESSAGE                          screenshot into the artifacts folder, log, exit 1
#   ui_factory_data HARNESS_BIN [LABEL]      a fresh data folder with the generated factory
#                                            content installed: UI_DATA (for --data), UI_PACKS
#                                            (its preset packs); removed at exit
#   ui_at_exit 'SHELL COMMAND'               runs the command when the flow ends, however it
#                                            ends (newest first, after every harness stopped).
#                                            Flows never set an EXIT trap of their own: it
#                                            would replace this one and leave things behind
#   browser_box                              (--editor) reads where the browser panel's
#                                            1200 x 1310 box lies in the window; then
#   browser_point BX BY | browser_click BX BY  a point of that box in design units of the window
#   ui_embedded_window W H                   the X window of that size inside the harness
#                                            window (a hosted plug-in's own editor)
#
# After harness_start or harness_use: HARNESS_WID (X window id), HARNESS_X/Y/W/H (client area
# on the screen) and HARNESS_SCALE (pixels per design unit) of the current harness. Screenshots
# and logs (harness.log, harness-NAME.log) go to $UI_ARTIFACTS ($VORTELLE_UI_ARTIFACTS when set,
# as CTest does, else a temporary folder).
# Clicks, drags and keys leave the keyboard focus on HARNESS_FOCUS_WID when a flow sets it (a
# hosted editor's own window takes keys only when focused itself), else on HARNESS_WID.

UI_ARTIFACTS="${VORTELLE_UI_ARTIFACTS:-$(mktemp -d "${TMPDIR:-/tmp}/vortelle-ui.XXXXXX")}"
mkdir -p "$UI_ARTIFACTS"

# One EXIT trap for the whole flow: the harnesses stop first, then every registered cleanup runs,
# each on its own, so a failing one does not keep the others from running. A signal ends the flow
# through exit, so the trap runs then too.
_UI_AT_EXIT=()
ui_at_exit()
{
    _UI_AT_EXIT+=("$*")
}
_ui_exit()
{
    local status=$? i
    _harness_stop_all
    for ((i = ${#_UI_AT_EXIT[@]} - 1; i >= 0; i--)); do
        eval "${_UI_AT_EXIT[i]}" || echo "cleanup failed: ${_UI_AT_EXIT[i]}" >&2
    done
    _UI_AT_EXIT=()
    return "$status"
}
trap _ui_exit EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Every running harness by name: "pid in-fd out-fd window x y w h scale log".
declare -A _HARNESSES=()
HARNESS_NAME="" HARNESS_PID="" HARNESS_IN="" HARNESS_OUT="" HARNESS_WID="" HARNESS_LOG="" HARNESS_FOCUS_WID=""
HARNESS_X="" HARNESS_Y="" HARNESS_W="" HARNESS_H="" HARNESS_SCALE="" UI_AREA_CHANGED=0

ui_fail()
{
    echo "FAIL: $*" >&2
    if [ -n "${HARNESS_WID:-}" ]; then
        import -window "$HARNESS_WID" "$UI_ARTIFACTS/failure.png" 2>/dev/null \
            && echo "screenshot: $UI_ARTIFACTS/failure.png" >&2
    fi
    if [ -s "${HARNESS_LOG:-}" ]; then
        echo "--- harness stderr (last lines)" >&2
        tail -n 20 "$HARNESS_LOG" >&2
    fi
    exit 1
}

harness_start()
{
    harness_start_as main "$@"
}

harness_start_as()
{
    local name=$1 binary=$2
    shift 2
    [ -x "$binary" ] || ui_fail "no harness binary at $binary"
    [ -z "${_HARNESSES[$name]:-}" ] || ui_fail "a harness named $name is already running"

    local pipes
    pipes=$(mktemp -d "${TMPDIR:-/tmp}/vortelle-harness.XXXXXX")
    mkfifo "$pipes/in" "$pipes/out"
    local log="$UI_ARTIFACTS/harness.log"
    [ "$name" = main ] || log="$UI_ARTIFACTS/harness-$name.log"
    "$binary" "$@" <"$pipes/in" >"$pipes/out" 2>"$log" &
    local pid=$! in out
    exec {in}>"$pipes/in" {out}<"$pipes/out"
    rm -rf "$pipes"

    _HARNESSES[$name]="$pid $in $out 0 0 0 0 0 1 $log"
    harness_use "$name"

    local line=""
    IFS= read -r -t 90 line <&"$HARNESS_OUT" || ui_fail "the harness window did not appear within 90 s"
    set -- $line
    [ "${1:-}" = ready ] || ui_fail "unexpected first line from the harness: $line"
    _HARNESSES[$name]="$pid $in $out $2 $3 $4 $5 $6 $7 $log"
    harness_use "$name"

    # The window is mapped when it has been painted; make sure X agrees before input is sent.
    ui_wait_for 30 _ui_window_viewable || ui_fail "window $HARNESS_WID never became viewable"
}

harness_use()
{
    local entry=${_HARNESSES[$1]:-}
    [ -n "$entry" ] || ui_fail "no harness named $1"
    HARNESS_NAME=$1
    read -r HARNESS_PID HARNESS_IN HARNESS_OUT HARNESS_WID HARNESS_X HARNESS_Y HARNESS_W HARNESS_H HARNESS_SCALE HARNESS_LOG <<<"$entry"
}

_ui_window_viewable()
{
    xwininfo -id "$HARNESS_WID" 2>/dev/null | grep -q "Map State: IsViewable"
}

harness_cmd()
{
    [ -n "$HARNESS_IN" ] || ui_fail "harness_cmd before harness_start"
    printf '%s\n' "$*" >&"$HARNESS_IN" || ui_fail "the harness is gone (command: $*)"
    local reply=""
    IFS= read -r -t 60 reply <&"$HARNESS_OUT" || ui_fail "no reply to \"$*\" within 60 s"
    case "$reply" in
        ok) return 0 ;;
        "ok "*) printf '%s\n' "${reply#ok }" ;;
        *) echo "harness: \"$*\" -> $reply" >&2; return 1 ;;
    esac
}

harness_stop()
{
    local name=${1:-$HARNESS_NAME}
    local entry=${_HARNESSES[$name]:-}
    [ -n "$entry" ] || return 0
    unset "_HARNESSES[$name]"
    local pid in out rest
    read -r pid in out rest <<<"$entry"

    printf 'quit\n' >&"$in" 2>/dev/null || true
    exec {in}>&-
    local _
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "harness $name did not quit within 5 s; killing it" >&2
        kill "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
    exec {out}<&-
    if [ "$name" = "$HARNESS_NAME" ]; then
        HARNESS_NAME="" HARNESS_PID="" HARNESS_IN="" HARNESS_OUT="" HARNESS_WID="" HARNESS_FOCUS_WID=""
    fi
}

_harness_stop_all()
{
    local name
    for name in "${!_HARNESSES[@]}"; do
        harness_stop "$name"
    done
}

ui_factory_data()
{
    local harness_bin=$1 label=${2:-flow}
    local build_dir factory_tool content
    build_dir="$(cd "$(dirname "$harness_bin")/../.." && pwd)"
    factory_tool="$build_dir/resources/factorygen/vortelle_factory"
    content="$build_dir/factory/content"
    [ -x "$factory_tool" ] && [ -d "$content" ] || ui_fail "factory content not built ($factory_tool, $content)"

    UI_DATA="$(mktemp -d "${TMPDIR:-/tmp}/vortelle-$label.XXXXXX")"
    UI_PACKS="$UI_DATA/TOVO Audio/presets/Vortelle"
    ui_at_exit "rm -rf $(printf '%q' "$UI_DATA")"
    XDG_DATA_HOME="$UI_DATA" "$factory_tool" install "$content" >&2 || ui_fail "factory install"
}

browser_box()
{
    read -r _BROWSER_K _BROWSER_X _BROWSER_Y <<<"$(harness_cmd browserbox)"
}

browser_point()
{
    awk -v bx="$1" -v by="$2" -v k="$_BROWSER_K" -v tx="$_BROWSER_X" -v ty="$_BROWSER_Y" -v s="$HARNESS_SCALE" \
        'BEGIN { printf "%.1f %.1f\n", (bx * k + tx) / s, (by * k + ty) / s }'
}

browser_click()
{
    local p
    p=$(browser_point "$1" "$2")
    ui_click "${p% *}" "${p#* }"
}

_ui_focus()
{
    xdotool windowfocus --sync "${HARNESS_FOCUS_WID:-$HARNESS_WID}"
}

ui_embedded_window()
{
    xwininfo -tree -id "$HARNESS_WID" | awk -v size="$1x$2+" 'index($0, " " size) { id = $1 } END { print id }'
}

ui_point()
{
    awk -v x="$1" -v y="$2" -v s="$HARNESS_SCALE" 'BEGIN { printf "%d %d\n", int(x * s), int(y * s) }'
}

ui_move()
{
    local x y
    read -r x y <<<"$(ui_point "$1" "$2")"
    # --sync waits until the pointer has moved, so it hangs (15 s) when it is there already.
    local here
    here=$(xdotool getmouselocation | sed -E 's/^x:(-?[0-9]+) y:(-?[0-9]+).*/\1 \2/')
    [ "$here" = "$((HARNESS_X + x)) $((HARNESS_Y + y))" ] && return 0
    xdotool mousemove --sync --window "$HARNESS_WID" "$x" "$y"
}

ui_click()
{
    ui_move "$1" "$2"
    xdotool click "${3:-1}"
    _ui_focus
}

ui_double_click()
{
    ui_move "$1" "$2"
    xdotool click --repeat 2 --delay 80 1
    _ui_focus
}

ui_drag()
{
    local x1=$1 y1=$2 x2=$3 y2=$4 steps=${5:-10} modifier=${6:-}
    ui_move "$x1" "$y1"
    [ -n "$modifier" ] && xdotool keydown "$modifier"
    xdotool mousedown 1
    local i
    for i in $(seq 1 "$steps"); do
        ui_move "$(awk -v a="$x1" -v b="$x2" -v i="$i" -v n="$steps" 'BEGIN { print a + (b - a) * i / n }')" \
                "$(awk -v a="$y1" -v b="$y2" -v i="$i" -v n="$steps" 'BEGIN { print a + (b - a) * i / n }')"
        sleep 0.01
    done
    xdotool mouseup 1
    [ -n "$modifier" ] && xdotool keyup "$modifier"
    _ui_focus
}

ui_wheel()
{
    local button=4
    [ "$3" = down ] && button=5
    ui_move "$1" "$2"
    xdotool click --repeat "${4:-1}" --delay 30 "$button"
}

ui_type()
{
    _ui_focus
    xdotool type --delay 20 -- "$1"
}

ui_key()
{
    _ui_focus
    xdotool key --delay 20 "$@"
}

ui_screenshot()
{
    import -window "$HARNESS_WID" "$1"
}

ui_pixel()
{
    local file=${3:-}
    if [ -z "$file" ]; then
        file="$UI_ARTIFACTS/.sample.png"
        ui_screenshot "$file"
    fi
    local p
    p=$(ui_point "$1" "$2")
    set -- $p
    convert "$file" -format "%[fx:int(255*p{$1,$2}.r+0.5)] %[fx:int(255*p{$1,$2}.g+0.5)] %[fx:int(255*p{$1,$2}.b+0.5)]" info:
}

ui_area_changed()
{
    local file=$1 box
    box=$(awk -v x="$2" -v y="$3" -v w="$4" -v h="$5" -v s="$HARNESS_SCALE" \
        'BEGIN { printf "%dx%d+%d+%d", w * s, h * s, x * s, y * s }')
    ui_screenshot "$UI_ARTIFACTS/.area.png"
    convert "$file" -crop "$box" +repage "$UI_ARTIFACTS/.area-then.png"
    convert "$UI_ARTIFACTS/.area.png" -crop "$box" +repage "$UI_ARTIFACTS/.area-now.png"
    UI_AREA_CHANGED=$(compare -metric AE -fuzz 10% "$UI_ARTIFACTS/.area-then.png" "$UI_ARTIFACTS/.area-now.png" null: 2>&1 || true)
    UI_AREA_CHANGED=${UI_AREA_CHANGED%%.*}
    [ "${UI_AREA_CHANGED:-0}" -gt "${6:-100}" ] 2>/dev/null
}

ui_brightness()
{
    awk -v c="$1" 'BEGIN { split(c, x, " "); m = x[1]; if (x[2] > m) m = x[2]; if (x[3] > m) m = x[3]; print int(m * 100 / 255) }'
}

# True when two "R G B" colours differ by at most TOLERANCE in every channel.
_ui_colour_near()
{
    awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN {
        split(a, x, " "); split(b, y, " ");
        for (i = 1; i <= 3; i++) { d = x[i] - y[i]; if (d < 0) d = -d; if (d > t) exit 1 }
        exit 0 }'
}

ui_wait_pixel()
{
    local x=$1 y=$2 want=$3 tolerance=${4:-2} seconds=${5:-30}
    local deadline=$((SECONDS + seconds)) got=""
    while :; do
        got=$(ui_pixel "$x" "$y")
        _ui_colour_near "$got" "$want" "$tolerance" && return 0
        [ $SECONDS -ge $deadline ] && ui_fail "pixel at design ($x, $y) is \"$got\", expected \"$want\""
        sleep 0.1
    done
}

ui_wait_for()
{
    local seconds=$1
    shift
    # Kept aside: a test may run "set --", which would replace "$*" for the next try.
    local condition="$*"
    local deadline=$((SECONDS + seconds))
    until eval "$condition"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.05
    done
}

harness_wait()
{
    local command=$1 want=$2 seconds=${3:-30}
    local deadline=$((SECONDS + seconds)) got=""
    while :; do
        got=$(harness_cmd "$command") || true
        [ "$got" = "$want" ] && return 0
        [ $SECONDS -ge $deadline ] && ui_fail "\"$command\" gives \"$got\", expected \"$want\""
        sleep 0.05
    done
}

harness_wait_near()
{
    local command=$1 want=$2 tolerance=$3 seconds=${4:-30}
    local deadline=$((SECONDS + seconds)) got=""
    while :; do
        got=$(harness_cmd "$command") || true
        _ui_near "$got" "$want" "$tolerance" && return 0
        [ $SECONDS -ge $deadline ] && ui_fail "\"$command\" gives \"$got\", expected $want +- $tolerance"
        sleep 0.05
    done
}

_ui_near()
{
    awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { if (a == "") exit 1; d = a - b; if (d < 0) d = -d; exit !(d <= t) }'
}

ui_expect_near()
{
    _ui_near "$1" "$2" "$3" || ui_fail "$4: got $1, expected $2 +- $3"
}
