#!/usr/bin/env bash
# Installs what is missing, builds the plug-in, installs the VST3 and LV2 bundles and the
# factory content for the current user, and starts the Standalone.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORTELLE_BUILD_TESTS=OFF -DVORTELLE_BUILD_BENCH=OFF
cmake --build build -j"$(nproc)" --target Vortelle_All vortelle_art vortelle_font_notice vortelle_factory_content

artefacts=build/Vortelle_artefacts/Release
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Vortelle.vst3" "$HOME/.lv2/Vortelle.lv2"
cp -r "$artefacts/VST3/Vortelle.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Vortelle.lv2" "$HOME/.lv2/"
# The interface typeface's licence travels with the bundles that embed it.
cp "$artefacts/Inter-copyright.txt" "$HOME/.vst3/Vortelle.vst3/"
cp "$artefacts/Inter-copyright.txt" "$HOME/.lv2/Vortelle.lv2/"

data="${XDG_DATA_HOME:-$HOME/.local/share}/TOVO Audio"
# Adds the factory packs, INIT preset, pictures and graph shapes the user does not have yet and
# marks the packs as factory packs in the library's metadata; nothing the user has is replaced.
build/resources/factorygen/vortelle_factory install build/factory/content
scripts/install-art.sh build/art/disk "$data/settings/Vortelle"

exec "$artefacts/Standalone/Vortelle"
