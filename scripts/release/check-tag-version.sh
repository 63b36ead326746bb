#!/usr/bin/env bash
# A release tag must carry the version that CMakeLists.txt gives every product, the update check
# and the packages: v<version>, or v<version>-<label> for a pre-release. Prints "release" or
# "prerelease"; exits 1, saying why, for any other tag.
#
#   check-tag-version.sh TAG
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
tag=${1:?usage: check-tag-version.sh TAG}

version=$(awk '/^project\(Grundvik/ { inside = 1 } inside && $1 == "VERSION" { print $2; exit }' "$root/CMakeLists.txt")
if ! [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "check-tag-version: no project version found in CMakeLists.txt" >&2
  exit 1
fi

if [ "$tag" = "v$version" ]; then
  echo release
elif [[ $tag =~ ^v${version//./\\.}-[0-9A-Za-z.]+$ ]]; then
  echo prerelease
else
  echo "check-tag-version: tag '$tag' does not match the project's version $version (v$version, or v$version-<label> for a pre-release)" >&2
  exit 1
fi
