#!/usr/bin/env bash
# Gathers what the platform workflows uploaded into one folder for the release, with one
# SHA256SUMS over all of it (each platform's own SHA256SUMS is left behind), and checks the sums
# it wrote. Two platforms uploading files of the same name would lose one of them: that stops it.
#
#   gather-release.sh ARTEFACTS_DIR RELEASE_DIR
#     ARTEFACTS_DIR: one folder per uploaded artefact, as actions/download-artifact writes them
set -euo pipefail

artefacts=${1:?usage: gather-release.sh ARTEFACTS_DIR RELEASE_DIR}
release=${2:?usage: gather-release.sh ARTEFACTS_DIR RELEASE_DIR}

mkdir -p "$release"
count=0
while IFS= read -r -d '' file; do
  name=$(basename "$file")
  [ "$name" = SHA256SUMS ] && continue
  if [ -e "$release/$name" ]; then
    echo "gather-release: two artefacts hold $name" >&2
    exit 1
  fi
  cp "$file" "$release/$name"
  count=$((count + 1))
done < <(find "$artefacts" -type f -print0 | sort -z)

if [ "$count" -eq 0 ]; then
  echo "gather-release: nothing to release in $artefacts" >&2
  exit 1
fi

sums=$(cd "$release" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\0' | sort -z | xargs -0 sha256sum --)
printf '%s\n' "$sums" >"$release/SHA256SUMS"
(cd "$release" && sha256sum --quiet -c SHA256SUMS)
echo "gather-release: $count files and SHA256SUMS in $release" >&2
