#!/usr/bin/env bash
# Instructions executed per second of audio, counted by callgrind, for the processor at its
# defaults, at its defaults through the built VST3 as a host runs it (case "vst3") and with each
# built-in profile, and for the grain engine at its densest setting and with all optional effects
# at 8 voices: a figure that does not move with the machine's load, unlike the timings of
# vortelle_bench. The two seconds that fill the history first are not counted. Every case runs
# with an empty data folder, so no installed preset changes what "defaults" means.
#   bench/instructions.sh [build folder] [sample rate] [seconds of audio per case] [case ...]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
rate=${2:-48000}
seconds=${3:-2}
shift $(( $# < 3 ? $# : 3 ))
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(default vst3 0 1 2 3 4 5 6 7 8 densest alleffects)
render="$build/bench/vortelle_render_case"
hosted=$(find "$build/bench" -type f -name vortelle_hosted_render_case -perm -u+x 2> /dev/null | head -n 1)

if ! command -v valgrind > /dev/null; then
    echo "valgrind is not installed (apt-get install valgrind)" >&2
    exit 1
fi
if [ ! -x "$render" ]; then
    echo "$render not found: build the project first (cmake --build $build)" >&2
    exit 1
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export XDG_DATA_HOME="$out/data"
mkdir -p "$XDG_DATA_HOME"

printf '%-14s %8s %16s\n' "case" "rate" "M instr/s audio"
for case in "${cases[@]}"; do
    file="$out/callgrind.$case"
    command=("$render" "$case" "$rate" "$seconds")
    if [ "$case" = vst3 ]; then
        bundle=$(find "$build" -maxdepth 4 -type d -name Vortelle.vst3 | head -n 1)
        if [ -z "$hosted" ] || [ -z "$bundle" ]; then
            echo "vst3: vortelle_hosted_render_case or the VST3 bundle not built in $build, skipped" >&2
            continue
        fi
        command=("$hosted" "$bundle" "$rate" "$seconds")
    fi
    if ! valgrind --tool=callgrind --callgrind-out-file="$file" --collect-atstart=no \
            "--toggle-collect=*renderMeasuredSeconds*" \
            "${command[@]}" > "$out/stdout" 2> "$out/stderr"; then
        if [[ "$case" =~ ^[0-9]+$ ]] && grep -q "no built-in profile" "$out/stderr"; then
            continue
        fi
        cat "$out/stderr" >&2
        exit 1
    fi
    name=$(sed -n 1p "$out/stdout")
    samples=$(sed -n 2p "$out/stdout")
    instructions=$(awk '/^(summary|totals):/ { print $2; exit }' "$file")
    awk -v n="$name" -v r="$rate" -v i="$instructions" -v s="$samples" \
        'BEGIN { printf "%-14s %8d %16.1f\n", n, r, i / (s / r) / 1e6 }'
done
