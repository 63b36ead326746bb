#!/usr/bin/env bash
# Signs the bundles with a Developer ID Application identity, with the hardened runtime and a
# secure time stamp as notarisation requires, then verifies each signature. The Standalone
# gets the entitlement to listen to an audio input (packaging/macos/Standalone.entitlements).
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

sign "$artefacts/AU/Grundvik.component"
sign "$artefacts/VST3/Grundvik.vst3"
sign --entitlements "$root/packaging/macos/Standalone.entitlements" "$artefacts/Standalone/Grundvik.app"
