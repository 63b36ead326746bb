#!/usr/bin/env bash
# Downloads the pluginval release pinned in pins.sh for this system, checks the archive's
# SHA-256 against the pin, unpacks it and prints the path of the program.
#
#   fetch-pluginval.sh macos|windows DESTINATION
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/release/pins.sh
source "$root/scripts/release/pins.sh"

fail() { echo "fetch-pluginval: $*" >&2; exit 1; }

system=${1:?usage: fetch-pluginval.sh macos|windows DESTINATION}
dest=${2:?usage: fetch-pluginval.sh macos|windows DESTINATION}

case "$system" in
  macos) archive=pluginval_macOS.zip; pinned=$PLUGINVAL_SHA256_MACOS; program=pluginval.app/Contents/MacOS/pluginval ;;
  windows) archive=pluginval_Windows.zip; pinned=$PLUGINVAL_SHA256_WINDOWS; program=pluginval.exe ;;
  *) fail "unknown system '$system' (macos or windows)" ;;
esac

if ! [[ $pinned =~ ^[0-9a-f]{64}$ ]]; then
  fail "no pinned SHA-256 for $archive of pluginval $PLUGINVAL_VERSION: fill it in scripts/release/pins.sh, as its comment shows"
fi

sha256_of() {
  if command -v sha256sum >/dev/null; then sha256sum "$1"; else shasum -a 256 "$1"; fi | cut -d ' ' -f 1
}

mkdir -p "$dest"
curl -sSfL --retry 3 -o "$dest/$archive" \
  "https://github.com/Tracktion/pluginval/releases/download/$PLUGINVAL_VERSION/$archive"
actual=$(sha256_of "$dest/$archive")
if [ "$actual" != "$pinned" ]; then
  rm -f "$dest/$archive"
  fail "$archive of pluginval $PLUGINVAL_VERSION has SHA-256 $actual, not the pinned $pinned: refusing it"
fi

if command -v unzip >/dev/null; then
  unzip -q -o "$dest/$archive" -d "$dest"
elif command -v 7z >/dev/null; then
  7z x -y -bd "-o$dest" "$dest/$archive" >/dev/null
else
  fail "neither unzip nor 7z is installed"
fi
rm -f "$dest/$archive"

[ -f "$dest/$program" ] || fail "$archive did not hold $program"
chmod +x "$dest/$program"
echo "$dest/$program"
