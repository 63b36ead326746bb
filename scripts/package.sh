#!/usr/bin/env bash
# Builds Grundvik in Release (after setting the machine up) and writes to dist/:
#
#   grundvik_<version>_<arch>.deb                   the Debian package (CPack)
#   Grundvik-<version>-linux-x86_64.tar.gz         the same programs and bundles for any
#                                                   distribution, with install.sh/uninstall.sh
#   Grundvik-<version>-linux-x86_64-debug.tar.gz   their debug information (unpack in /)
#   SHA256SUMS
#
# The tarball is made from the package's own files, so both carry the very same binaries.
set -euo pipefail
# Whatever the caller's umask, everything built, staged and packed gets the same modes, so that
# packages built from the same commit are the same byte for byte (scripts/check-reproducible.sh).
umask 022

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
dist=$root/dist

"$root/scripts/build.sh" Grundvik_All grundvik-analyse

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb=grundvik_${version}_${arch}.deb
name=Grundvik-${version}-linux-$(uname -m)

rm -rf "$build/packages" "$build/debug-info" "$dist"
mkdir -p "$dist"
# Every file is dated to the last commit, so that packages built from the same sources are the
# same byte for byte.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}

(cd "$build" && cpack --config CPackConfig.cmake -G DEB >/dev/null)
cp "$build/packages/$deb" "$dist/"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$dist/$deb" "$work/deb"

stage=$work/$name
mkdir -p "$stage/vst3" "$stage/lv2" "$stage/licenses"
cp -a "$work/deb/usr/lib/vst3/Grundvik.vst3" "$stage/vst3/"
cp -a "$work/deb/usr/lib/lv2/Grundvik.lv2" "$stage/lv2/"
cp -a "$work/deb/usr/bin" "$stage/bin"
mkdir -p "$stage/share"
cp -a "$work/deb/usr/share/applications" "$work/deb/usr/share/icons" "$work/deb/usr/share/man" "$stage/share/"
cp "$root/packaging/tarball/install.sh" "$root/packaging/tarball/uninstall.sh" "$stage/"
cp "$root/LICENSE" "$stage/"
cp "$work/deb/usr/share/doc/grundvik/copyright" "$stage/licenses/THIRD-PARTY-NOTICES"
cp /usr/share/common-licenses/GPL-3 /usr/share/common-licenses/Apache-2.0 "$stage/licenses/"
cp "$root/packaging/tarball/README" "$stage/"

reproducible_tar() {
    tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
        -C "$1" -cf - "$2" | gzip -9n >"$3"
}
reproducible_tar "$work" "$name" "$dist/$name.tar.gz"
reproducible_tar "$build/debug-info" usr "$dist/$name-debug.tar.gz"

(cd "$dist" && sha256sum -- *.deb *.tar.gz >SHA256SUMS)
echo "package: wrote to $dist:"
find "$dist" -type f -printf "  %f (%s bytes)\n" | sort
