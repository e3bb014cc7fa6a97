#!/bin/sh
# Instructions per second of audio for each render case, counted by callgrind inside the timed
# render only (after a two-second warm-up): a figure that does not move with machine load.
# Usage: bench/instructions.sh [build folder, default build-rel] [rate, default 48000]
#        [seconds, default 2] [case ...]   (cases: default, profile:<n>, densest, all-effects)
set -eu

build=${1:-build-rel}
rate=${2:-48000}
seconds=${3:-2}
[ $# -gt 3 ] && shift 3 || set --

render="$build/bench/vortelle_instruction_render"
if [ ! -x "$render" ]; then
    echo "no $render: configure with -DCMAKE_BUILD_TYPE=Release and build vortelle_instruction_render" >&2
    exit 1
fi
if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind is needed (apt-get install valgrind)" >&2
    exit 1
fi

if [ $# -eq 0 ]; then
    set -- $("$render" list | cut -f1)
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf '%-14s %-16s %14s\n' "case" "name" "M instr/s"
for case in "$@"; do
    name=$("$render" list | awk -F'\t' -v c="$case" '$1 == c { print $2 }')
    valgrind --tool=callgrind --callgrind-out-file="$out/cg" --collect-atstart=no \
        --toggle-collect='*measuredRender*' "$render" "$case" "$rate" "$seconds" >/dev/null 2>"$out/log" || {
        cat "$out/log" >&2
        exit 1
    }
    total=$(awk '/^(summary|totals):/ { print $2; exit }' "$out/cg")
    awk -v t="$total" -v s="$seconds" -v c="$case" -v n="${name:--}" \
        'BEGIN { printf "%-14s %-16s %14.1f\n", c, n, t / s / 1e6 }'
done
