#!/usr/bin/env bash
# What the plug-in window costs, on a private Xvfb display, with the factory content and the disk
# art installed into a temporary XDG_DATA_HOME as a fresh install has them:
#
#   bench/editor.sh [build folder] [seconds at rest] [seconds with audio]
#
# The build folder (default build-release) is a Release build holding vortelle_editor_bench,
# the Standalone, the factory content and the art:
#   cmake --build <folder> --target vortelle_editor_bench Vortelle_Standalone vortelle_art vortelle_factory_content
#
# Two measurements, both of process CPU time from /proc:
# - vortelle_editor_bench: one processor and its editor in a window, as a host shows it (see its
#   header for the figures it prints), at rest and then with an audio thread playing;
# - the Standalone application as a user starts it: CPU from process start until its window is
#   mapped, CPU per second at rest from 5 s after that (no audio device under Xvfb), and its
#   resident memory.
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."

# Run by the script itself on the display: starts the Standalone and reads its /proc figures.
if [ "${1:-}" = "--standalone-on-display" ]; then
    standalone=$2
    rest=$3
    ticks=$(getconf CLK_TCK)
    # utime + stime in seconds; fields counted from after the command name's parenthesis.
    cpu() { sed 's/.*) //' "/proc/$1/stat" | awk -v t="$ticks" '{ printf "%.3f", ($12 + $13) / t }'; }
    "$standalone" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 1200); do
        xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && break
        sleep 0.05
    done
    printf "open_cpu_s        %8.3f\n" "$(cpu "$pid")"
    # Pictures are decoded by the first paints, which come after the window is mapped.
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

build=${1:-build-release}
rest=${2:-10}
audio=${3:-10}

for file in "$build/bench/vortelle_editor_bench" "$build/resources/factorygen/vortelle_factory"; do
    if [ ! -x "$file" ]; then
        echo "$0: $file is missing; build it first (see the header of this script)" >&2
        exit 1
    fi
done
standalone="$build/Vortelle_artefacts/Release/Standalone/Vortelle"

data=$(mktemp -d "${TMPDIR:-/tmp}/vortelle-editor-bench.XXXXXX")
trap 'rm -rf "$data"' EXIT
export XDG_DATA_HOME="$data"
"$build/resources/factorygen/vortelle_factory" install "$build/factory/content" >/dev/null
scripts/install-art.sh "$build/art/disk" "$data/TOVO Audio/settings/Vortelle"

echo "== editor in a window (vortelle_editor_bench, ${rest} s at rest, ${audio} s with audio)"
tests/ui/e2e/with-xvfb.sh "$build/bench/vortelle_editor_bench" "$rest" "$audio"

if [ ! -x "$standalone" ]; then
    echo "(no Standalone in $build: its figures are skipped)"
    exit 0
fi

echo "== Standalone application (${rest} s at rest)"
tests/ui/e2e/with-xvfb.sh "$self" --standalone-on-display "$standalone" "$rest"
