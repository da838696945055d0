#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Moxite in Release and installs the
# VST3 and LV2 bundles where hosts look for them. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/dependances.sh

construction=${MOXITE_BUILD_DIR:-build}
cmake -S . -B "$construction" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$construction" --target Moxite_VST3 Moxite_LV2 Moxite_Standalone

artefacts="$construction/Moxite_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Moxite.vst3" "$HOME/.lv2/Moxite.lv2"
cp -r "$artefacts/VST3/Moxite.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Moxite.lv2" "$HOME/.lv2/"

echo
echo "VST3 installed in $HOME/.vst3/Moxite.vst3"
echo "LV2 installed in  $HOME/.lv2/Moxite.lv2"
echo "Standalone program: $(realpath "$artefacts/Standalone/Moxite")"
