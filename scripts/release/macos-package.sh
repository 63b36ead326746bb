#!/usr/bin/env bash
# Makes the macOS installer: one component package per bundle (pkgbuild), each installed into
# the system-wide folder where hosts and the Finder look, joined into one product archive
# (productbuild) that lets the user leave any of them out. The bundles, their folders and their
# packages' names are those the table of formats ships on macOS (cmake/PluginFormats.cmake):
#
#   Grundvik.component -> /Library/Audio/Plug-Ins/Components
#   Grundvik.vst3      -> /Library/Audio/Plug-Ins/VST3
#   Grundvik.app       -> /Applications
#
# packaging/macos/distribution.xml.in offers each package as a choice (the release tests check
# it against the table).
#
# With MACOS_DEVELOPER_ID_INSTALLER set (a "Developer ID Installer: ..." identity in the
# keychain) the product archive is signed; the bundles must have been signed before.
#
#   macos-package.sh ARTEFACTS_DIR OUTPUT_DIR VERSION
#     ARTEFACTS_DIR: the build's Grundvik_artefacts/Release (AU/, VST3/, Standalone/)
#     writes OUTPUT_DIR/Grundvik-VERSION-macos.pkg
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
artefacts=${1:?usage: macos-package.sh ARTEFACTS_DIR OUTPUT_DIR VERSION}
output=${2:?usage: macos-package.sh ARTEFACTS_DIR OUTPUT_DIR VERSION}
version=${3:?usage: macos-package.sh ARTEFACTS_DIR OUTPUT_DIR VERSION}
sources=$root/packaging/macos

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/packages" "$work/resources" "$output"

# component NAME BUNDLE INSTALL_LOCATION
component() {
  local name=$1 bundle=$2 location=$3
  local stage=$work/stage-$name bundle_name
  bundle_name=$(basename "$bundle")
  [ -d "$bundle" ] || { echo "macos-package: no bundle at $bundle" >&2; exit 1; }

  mkdir -p "$stage"
  # ditto keeps the bundle as it is: symbolic links, extended attributes and its signature.
  ditto "$bundle" "$stage/$bundle_name"
  sed "s|@BUNDLE@|$bundle_name|" "$sources/component.plist.in" >"$work/$name.plist"
  pkgbuild --root "$stage" \
           --component-plist "$work/$name.plist" \
           --identifier "com.orvenhal.grundvik.$name" \
           --version "$version" \
           --install-location "$location" \
           "$work/packages/grundvik-$name.pkg"
}

formats=$(cmake -DPLATFORM=macOS -DFIELDS="MACOS_PACKAGE;MACOS_ARTEFACT;MACOS_FOLDER" -P "$root/cmake/PluginFormats.cmake")
# The table arrives on descriptor 3, so that no tool in the loop can read it from standard input.
while IFS='|' read -r name artefact location <&3; do
  component "$name" "$artefacts/$artefact" "$location"
done 3<<<"$formats"

sed "s|@VERSION@|$version|g" "$sources/distribution.xml.in" >"$work/distribution.xml"
cp "$root/LICENSE" "$work/resources/LICENSE.txt"

signing=()
if [ -n "${MACOS_DEVELOPER_ID_INSTALLER:-}" ]; then
  signing=(--sign "$MACOS_DEVELOPER_ID_INSTALLER" --timestamp)
fi

product=$output/Grundvik-$version-macos.pkg
productbuild --distribution "$work/distribution.xml" \
             --resources "$work/resources" \
             --package-path "$work/packages" \
             ${signing[@]+"${signing[@]}"} \
             "$product"
echo "macos-package: wrote $product" >&2
