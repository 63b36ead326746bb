#!/usr/bin/env bash
# The main job: set up, build every format, install the plug-ins for the current user and
# analyse the demo mix that ships with the project.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" Grundvik_All grundvik-analyse

artefacts="$root/build/Grundvik_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Grundvik.vst3" "$HOME/.lv2/Grundvik.lv2"
cp -R "$artefacts/VST3/Grundvik.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Grundvik.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/Grundvik.vst3 and $HOME/.lv2/Grundvik.lv2"
echo "Standalone: $artefacts/Standalone/Grundvik"
echo

"$root/build/bin/grundvik-analyse" "$root/examples/demo-mix.wav"
