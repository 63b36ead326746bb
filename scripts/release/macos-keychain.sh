#!/usr/bin/env bash
# Puts the signing identities into a keychain of their own for this CI job, or removes it.
#
#   macos-keychain.sh create    reads MACOS_SIGNING_CERTIFICATES_P12 (a base64 .p12 holding the
#                               "Developer ID Application" and "Developer ID Installer"
#                               identities) and MACOS_SIGNING_CERTIFICATES_PASSWORD
#   macos-keychain.sh delete
#
# The keychain lives in RUNNER_TEMP with a random password, and codesign, productbuild and
# pkgbuild may use its keys without asking.
set -euo pipefail

keychain=${RUNNER_TEMP:?RUNNER_TEMP is not set}/grundvik-signing.keychain-db

case "${1:-}" in
  create)
    : "${MACOS_SIGNING_CERTIFICATES_P12:?}" "${MACOS_SIGNING_CERTIFICATES_PASSWORD:?}"
    password=$(openssl rand -hex 24)
    certificates=$RUNNER_TEMP/grundvik-signing.p12
    trap 'rm -f "$certificates"' EXIT
    printf '%s' "$MACOS_SIGNING_CERTIFICATES_P12" | base64 --decode >"$certificates"

    security create-keychain -p "$password" "$keychain"
    security set-keychain-settings -lut 21600 "$keychain"
    security unlock-keychain -p "$password" "$keychain"
    security import "$certificates" -k "$keychain" -f pkcs12 \
      -P "$MACOS_SIGNING_CERTIFICATES_PASSWORD" \
      -T /usr/bin/codesign -T /usr/bin/productbuild -T /usr/bin/pkgbuild
    security set-key-partition-list -S apple-tool:,apple: -s -k "$password" "$keychain" >/dev/null
    # Searched first, before the login keychain.
    existing=()
    while IFS= read -r line; do
      line=${line#"${line%%[![:space:]]*}"}
      existing+=("${line//\"/}")
    done < <(security list-keychains -d user)
    security list-keychains -d user -s "$keychain" ${existing[@]+"${existing[@]}"}
    security find-identity -v -p codesigning "$keychain"
    ;;
  delete)
    security delete-keychain "$keychain" 2>/dev/null || true
    ;;
  *)
    echo "usage: macos-keychain.sh create|delete" >&2
    exit 1
    ;;
esac
