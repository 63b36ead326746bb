#!/usr/bin/env bash
# The main job: set up, build every format, install the plug-ins for the current user and
# analyse the demo mix that ships with the project.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" Grundvik_All grundvik-analyse

artefacts="$root/build/Grundvik_artefacts/Release"
# Every plug-in to the user's folder for its format (cmake/PluginFormats.cmake).
plugins=$(cmake -DPLATFORM=Linux -DKIND=plugin -DFIELDS="ARTEFACT;LINUX_USER_FOLDER" -P "$root/cmake/PluginFormats.cmake")
while IFS='|' read -r artefact folder; do
  bundle=$(basename "$artefact")
  mkdir -p "$HOME/$folder"
  rm -rf "${HOME:?}/$folder/$bundle"
  cp -R "$artefacts/$artefact" "$HOME/$folder/"
  echo "Installed $HOME/$folder/$bundle"
done <<<"$plugins"
echo "Standalone: $artefacts/Standalone/Grundvik"
echo

"$root/build/bin/grundvik-analyse" "$root/examples/demo-mix.wav"
