#!/usr/bin/env bash
# Fetches JUCE's own source tree at the commit pinned in pins.sh, for the macOS and Windows
# builds (Linux uses Debian's package: scripts/fetch-juce.sh). Only the tag's commit is fetched;
# it must be the pinned one, and git checks every object it receives against that hash. Prints
# the tree's path, for -DGRUNDVIK_JUCE_DIR. Does nothing when the tree is already there.
#
#   fetch-juce-upstream.sh [DESTINATION]     (default: .deps/juce-<version>)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/release/pins.sh
source "$root/scripts/release/pins.sh"

dest=${1:-$root/.deps/juce-$JUCE_VERSION}
stamp=$dest/.grundvik-commit

fail() { echo "fetch-juce-upstream: $*" >&2; exit 1; }

if ! [[ $JUCE_COMMIT =~ ^[0-9a-f]{40}$ ]]; then
  fail "no pinned commit for JUCE $JUCE_VERSION: set JUCE_COMMIT in scripts/release/pins.sh to the commit of its tag, as its comment shows"
fi

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$JUCE_COMMIT" ]; then
  echo "$dest"
  exit 0
fi

rm -rf "$dest"
mkdir -p "$dest"
git -C "$dest" init -q
git -C "$dest" fetch -q --depth 1 "$JUCE_REPOSITORY" "refs/tags/$JUCE_VERSION"
fetched=$(git -C "$dest" rev-parse 'FETCH_HEAD^{commit}')
if [ "$fetched" != "$JUCE_COMMIT" ]; then
  rm -rf "$dest"
  fail "tag $JUCE_VERSION of $JUCE_REPOSITORY names $fetched, not the pinned $JUCE_COMMIT: refusing it"
fi
git -C "$dest" -c advice.detachedHead=false checkout -q FETCH_HEAD
echo "$JUCE_COMMIT" >"$stamp"
echo "fetch-juce-upstream: JUCE $JUCE_VERSION ($JUCE_COMMIT) in $dest" >&2
echo "$dest"
