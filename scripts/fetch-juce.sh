#!/usr/bin/env bash
# Fetches the JUCE 8 source package that Debian's next release carries, through apt and
# the mirror this machine is already configured with, checks its hashes and unpacks it with
# Debian's patches applied. Prints nothing and does nothing when the tree is already there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/.deps"
version="8.0.6+ds-2"
tree="$deps/juce-8.0.6+ds"
stamp="$tree/.grundvik-unpacked"

[ -f "$stamp" ] && exit 0

declare -A sha256=(
  [juce_8.0.6+ds-2.dsc]=875f60aa9810331de2b41dcc3b2d3af86dbcb8bbb4571b30d26e34cc3f96db58
  [juce_8.0.6+ds.orig.tar.xz]=4126ec8066866a1ccbc9cdd2beac712fd51e55ac7f24d8fdc45077b187a358ef
  [juce_8.0.6+ds-2.debian.tar.xz]=98f781365d85d35639b5c47416b769c3d68ad9858c8559fc6c80bb95710976a1
)

# The Debian archive this machine already uses: the first deb822 or one-line source whose
# suites name a release (not the security archive).
mirror_uri() {
  local f uri
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uri=$(awk '
      BEGIN { RS = ""; FS = "\n" }
      /(^|\n)Suites:[^\n]*(bookworm|trixie|stable)( |\n|$)/ && !/security/ {
        for (i = 1; i <= NF; i++) if ($i ~ /^URIs:/) { sub(/^URIs:[ \t]*/, "", $i); split($i, u, " "); print u[1]; exit }
      }' "$f")
    [ -n "$uri" ] && { echo "$uri"; return; }
  done
  if [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' /etc/apt/sources.list)
    [ -n "$uri" ] && { echo "$uri"; return; }
  fi
  echo "fetch-juce: no Debian mirror found in the apt sources" >&2
  exit 1
}

work="$deps/apt"
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/download"
uri=$(mirror_uri)
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
echo "deb-src [signed-by=$keyring] $uri trixie main" > "$work/sources.list"

apt_opts=(
  -o "Dir::Etc::SourceList=$work/sources.list"
  -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State::Lists=$work/lists"
  -o "Dir::Cache=$work/cache"
  -o "APT::Sandbox::User=root"
  -o "Debug::NoLocking=1"
)
echo "fetch-juce: fetching juce $version from $uri" >&2
apt-get "${apt_opts[@]}" -qq update
(cd "$work/download" && apt-get "${apt_opts[@]}" -qq source --download-only "juce=$version")

for name in "${!sha256[@]}"; do
  echo "${sha256[$name]}  $work/download/$name"
done | sha256sum --quiet -c -

rm -rf "$tree"
dpkg-source --no-check -x "$work/download/juce_$version.dsc" "$tree" >/dev/null
touch "$stamp"
rm -rf "$work"
echo "fetch-juce: JUCE unpacked in $tree" >&2
