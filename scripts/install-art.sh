#!/usr/bin/env bash
# Copies the generated interface pictures ("sd images" and "knobFrames" under the art folder)
# into a settings folder. A file already there is kept: it may be the user's own picture.
#
#   scripts/install-art.sh <art folder> <settings folder>
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 <art folder> <settings folder>" >&2
    exit 2
fi
art=$1
settings=$2

for tree in "sd images" knobFrames; do
    if [ ! -d "$art/$tree" ]; then
        echo "$0: no \"$tree\" in $art; build the project first" >&2
        exit 1
    fi
done

mkdir -p "$settings"
cp -rn "$art/sd images" "$art/knobFrames" "$settings/"
