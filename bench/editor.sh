#!/usr/bin/env bash
# What the plug-in window costs, on a private Xvfb display, with the factory content and the disk
# art installed into a temporary XDG_DATA_HOME as a fresh install has them:
#
#   bench/editor.sh [build folder] [seconds at rest] [seconds with audio]
#
# A larger library than the factory one, for what the window's cost owes to it:
#   VORTELLE_BENCH_PRESETS=20000   that many more presets (copies of a factory one) in a user pack
#   VORTELLE_BENCH_SHAPES=60       that many graph shapes of just under 1 MiB each
#
# The build folder (default build-release) is a Release build holding vortelle_editor_bench,
# the Standalone, the factory content and the art:
#   cmake --build <folder> --target vortelle_editor_bench Vortelle_Standalone vortelle_art vortelle_factory_content
#
# Two measurements, both of process CPU time from /proc:
# - vortelle_editor_bench: one processor and its editor in a window, as a host shows it (see its
#   header for the figures it prints), at rest and then with an audio thread playing;
# - the Standalone application as a user starts it: CPU from process start until the first
#   complete paint of the plug-in's window in it (as the editor's row counts it; the window is
#   painted whole in one go, so the first screenshot that shows the top and the bottom bar drawn
#   shows it), CPU per second at rest from 5 s after that (no audio device under Xvfb), and its
#   resident memory.
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."

# The window a process shows, once it is mapped: looked for that many times, that long apart.
shown_window()
{
    local window=""
    for _ in $(seq 1 "$2"); do
        window=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | tail -n 1) && [ -n "$window" ] && break
        sleep "$3"
    done
    [ -n "$window" ] && echo "$window"
}

# Run by the script itself on the display: starts the Standalone and reads its /proc figures.
if [ "${1:-}" = "--standalone-on-display" ]; then
    standalone=$2
    rest=$3
    ticks=$(getconf CLK_TCK)
    # utime + stime in seconds; fields counted from after the command name's parenthesis.
    cpu() { sed 's/.*) //' "/proc/$1/stat" | awk -v t="$ticks" '{ printf "%.3f", ($12 + $13) / t }'; }
    # A home of its own: a fresh start, at the default size, without a device or state saved by another run.
    HOME="$XDG_DATA_HOME" "$standalone" >/dev/null 2>&1 &
    pid=$!
    window=$(shown_window "$pid" 1200 0.05) || { echo "the Standalone showed no window" >&2; kill "$pid"; exit 1; }
    # The editor (652 x 885) fills the window below the application's bars, inside its border.
    read -r w h <<<"$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')"
    border=$(((w - 652) / 2))
    top=$((h - border - 885))
    shot=$(mktemp --suffix=.png)
    # Brightness of the top bar and of the bottom bar, 0 .. 255 each.
    bars() { import -window "$window" "$shot" 2>/dev/null && convert "$shot" -format \
        "%[fx:int(255*p{$((border + 350)),$((top + 7))}.intensity)] %[fx:int(255*p{$((border + 326)),$((top + 870))}.intensity)]" info: 2>/dev/null; }
    painted=""
    for _ in $(seq 1 1200); do
        read -r a b <<<"$(bars)" || true
        [ "${a:-0}" -ge 5 ] && [ "${b:-0}" -ge 5 ] && { painted=yes; break; }
        sleep 0.02
    done
    printf "open_cpu_s        %8.3f\n" "$(cpu "$pid")"
    rm -f "$shot"
    [ -n "$painted" ] || echo "(the Standalone's window was never seen painted: open_cpu_s is the CPU after a minute)" >&2
    sleep 5
    start=$(cpu "$pid")
    sleep "$rest"
    end=$(cpu "$pid")
    awk -v a="$start" -v b="$end" -v s="$rest" 'BEGIN { printf "rest_cpu_pct      %8.2f\n", 100 * (b - a) / s }'
    awk '/VmRSS/ { printf "rss_mb            %8.1f\n", $2 / 1024 }' "/proc/$pid/status"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    exit 0
fi

# Run by the script itself on the display: opens the editor as a host does and watches it paint
# (vortelle_paint_watch). Prints the CPU from the editor's making to its first complete paint,
# knob dials included, and how many grabs after the window was mapped were black throughout.
if [ "${1:-}" = "--paint-on-display" ]; then
    bench=$2
    watcher=$3
    out=$(mktemp)
    # Long enough at rest that no audio plays before the window has settled.
    "$bench" 12 1 >"$out" 2>&1 &
    pid=$!
    # Looked for often: the watch starts as soon as the window is mapped.
    window=$(shown_window "$pid" 3000 0.005) || { echo "the editor showed no window" >&2; kill "$pid"; rm -f "$out"; exit 1; }
    watched=$("$watcher" "$pid" "$window" 3 3)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    editor_start=$(awk '/^editor_start_cpu_s/ { print $2 }' "$out")
    complete=$(awk '/^complete_at_cpu_s/ { print $2 }' <<<"$watched")
    awk -v a="$editor_start" -v b="$complete" 'BEGIN { if (b < 0) print "complete_cpu_s    (not within 3 s)"; else printf "complete_cpu_s    %8.3f\n", b - a }'
    grep -v '^complete_at' <<<"$watched"
    rm -f "$out"
    exit 0
fi

build=${1:-build-release}
rest=${2:-10}
audio=${3:-10}

for file in "$build/bench/vortelle_editor_bench" "$build/resources/factorygen/vortelle_factory"; do
    if [ ! -x "$file" ]; then
        echo "$0: $file is missing; build it first (see the header of this script)" >&2
        exit 1
    fi
done
# The Standalone of whichever configuration the folder was built in.
standalone=$(ls "$build"/Vortelle_artefacts/*/Standalone/Vortelle 2>/dev/null | head -n 1 || true)

data=$(mktemp -d "${TMPDIR:-/tmp}/vortelle-editor-bench.XXXXXX")
trap 'rm -rf "$data"' EXIT
export XDG_DATA_HOME="$data"
"$build/resources/factorygen/vortelle_factory" install "$build/factory/content" >/dev/null
scripts/install-art.sh "$build/art/disk" "$data/TOVO Audio/settings/Vortelle"

if [ "${VORTELLE_BENCH_PRESETS:-0}" -gt 0 ]; then
    source_preset=$(find "$data/TOVO Audio/presets/Vortelle" -name '*.tovo' | head -n 1)
    pack="$data/TOVO Audio/presets/Vortelle/Bench Library"
    mkdir -p "$pack"
    python3 - "$source_preset" "$pack" "$VORTELLE_BENCH_PRESETS" <<'PY'
import json, sys
preset = json.load(open(sys.argv[1], encoding="utf-8"))
for i in range(int(sys.argv[3])):
    preset["name"] = "Bench %05d" % i
    preset["preset_id"] = "%032x" % (0xbe00000000 + i)
    with open("%s/Bench %05d.tovo" % (sys.argv[2], i), "w", encoding="utf-8") as out:
        json.dump(preset, out)
PY
fi
if [ "${VORTELLE_BENCH_SHAPES:-0}" -gt 0 ]; then
    shapes="$data/TOVO Audio/settings/Vortelle/sd shapes/Bench Shapes"
    mkdir -p "$shapes"
    python3 - "$shapes" "$VORTELLE_BENCH_SHAPES" <<'PY'
import sys
# A valid shape padded with blanks to just under the 1 MiB a shape may hold.
text = '{"points": [{"x": 0, "y": 0, "t": 0}, {"x": 1, "y": 1, "t": 0}]}'
text += " " * ((1 << 20) - 64 - len(text))
for i in range(int(sys.argv[2])):
    open("%s/big %02d.shape" % (sys.argv[1], i), "w").write(text)
PY
fi

echo "== editor opened as a host opens it (CPU from making the editor to its complete paint)"
for _ in 1 2 3; do
    tests/ui/e2e/with-xvfb.sh "$self" --paint-on-display "$build/bench/vortelle_editor_bench" "$build/bench/vortelle_paint_watch"
done

echo "== editor in a window (vortelle_editor_bench, ${rest} s at rest, ${audio} s with audio)"
tests/ui/e2e/with-xvfb.sh "$build/bench/vortelle_editor_bench" "$rest" "$audio"

if [ -z "$standalone" ] || [ ! -x "$standalone" ]; then
    echo "(no Standalone in $build: its figures are skipped)"
    exit 0
fi

echo "== Standalone application (${rest} s at rest)"
tests/ui/e2e/with-xvfb.sh "$self" --standalone-on-display "$standalone" "$rest"
