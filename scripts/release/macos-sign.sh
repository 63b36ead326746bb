#!/usr/bin/env bash
# Signs the bundles with a Developer ID Application identity, with the hardened runtime and a
# secure time stamp as notarisation requires, then verifies each signature. The bundles are
# those the table of formats ships on macOS (cmake/PluginFormats.cmake), each with the
# entitlements it names: the Standalone's let it listen to an audio input
# (packaging/macos/Standalone.entitlements).
#
#   macos-sign.sh IDENTITY ARTEFACTS_DIR     (ARTEFACTS_DIR: Grundvik_artefacts/Release)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
identity=${1:?usage: macos-sign.sh IDENTITY ARTEFACTS_DIR}
artefacts=${2:?usage: macos-sign.sh IDENTITY ARTEFACTS_DIR}

sign() {
  codesign --force --timestamp --options runtime --sign "$identity" "$@"
  codesign --verify --strict --verbose=2 "${@: -1}"
}

formats=$(cmake -DPLATFORM=macOS -DFIELDS="MACOS_ARTEFACT;MACOS_ENTITLEMENTS" -P "$root/cmake/PluginFormats.cmake")
# The table arrives on descriptor 3, so that codesign cannot read it from standard input.
while IFS='|' read -r artefact entitlements <&3; do
  if [ -n "$entitlements" ]; then
    sign --entitlements "$root/packaging/macos/$entitlements" "$artefacts/$artefact"
  else
    sign "$artefacts/$artefact"
  fi
done 3<<<"$formats"
