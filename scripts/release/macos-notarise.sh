#!/usr/bin/env bash
# Sends the signed installer to Apple's notary service, waits for its verdict (printing the
# service's log when it refuses), and staples the ticket to the installer so that Gatekeeper
# accepts it offline.
#
#   macos-notarise.sh PACKAGE.pkg
#   reads MACOS_NOTARY_APPLE_ID, MACOS_NOTARY_TEAM_ID and MACOS_NOTARY_PASSWORD (an
#   app-specific password of that Apple ID)
set -euo pipefail

package=${1:?usage: macos-notarise.sh PACKAGE.pkg}
credentials=(--apple-id "${MACOS_NOTARY_APPLE_ID:?}" --team-id "${MACOS_NOTARY_TEAM_ID:?}"
             --password "${MACOS_NOTARY_PASSWORD:?}")

answer=$(mktemp)
trap 'rm -f "$answer"' EXIT
# The verdict decides, not notarytool's exit status.
xcrun notarytool submit "$package" "${credentials[@]}" --wait --output-format plist >"$answer" || true
status=$(plutil -extract status raw -o - "$answer" 2>/dev/null || echo "no answer")
id=$(plutil -extract id raw -o - "$answer" 2>/dev/null || echo "")
if [ "$status" != "Accepted" ]; then
  echo "macos-notarise: the notary service answered '$status' for $package" >&2
  [ -z "$id" ] || xcrun notarytool log "$id" "${credentials[@]}" >&2 || true
  exit 1
fi

xcrun stapler staple "$package"
xcrun stapler validate "$package"
