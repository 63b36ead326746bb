#!/usr/bin/env bash
# Builds Grundvik in Release (after setting the machine up) and writes to dist/:
#
#   grundvik_<version>_<arch>.deb                   the Debian package (CPack)
#   Grundvik-<version>-linux-<machine>.tar.gz       the same programs and bundles for any
#                                                   distribution, with install.sh/uninstall.sh
#   Grundvik-<version>-linux-<machine>-debug.tar.gz their debug information (unpack in /)
#   SHA256SUMS                                      of every package in dist/
#
#   scripts/package.sh         this machine's architecture (amd64, x86_64), from build/
#   scripts/package.sh arm64   arm64 (aarch64) from the cross build in build-arm64/, which
#                              scripts/arm64.sh sets up; the packages of other architectures
#                              already in dist/ stay
#
# The tarball is made from the package's own files, so both carry the very same binaries.
set -euo pipefail
# Whatever the caller's umask, everything built, staged and packed gets the same modes, so that
# packages built from the same commit are the same byte for byte (scripts/check-reproducible.sh).
umask 022

root=$(cd "$(dirname "$0")/.." && pwd)
dist=$root/dist

if [ "${1:-}" = arm64 ]; then
  build=${GRUNDVIK_ARM64_BUILD_DIR:-$root/build-arm64}
  if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "package: no arm64 build in $build (scripts/arm64.sh makes it)" >&2
    exit 1
  fi
  cmake --build "$build" --parallel "${GRUNDVIK_JOBS:-2}" --target Grundvik_All grundvik-analyse
else
  build=$root/build
  "$root/scripts/build.sh" Grundvik_All grundvik-analyse
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
machine=$(sed -n 's/^JUCE_TARGET_ARCHITECTURE:INTERNAL=//p' "$build/CMakeCache.txt")
deb=grundvik_${version}_${arch}.deb
name=Grundvik-${version}-linux-${machine}

rm -rf "$build/packages" "$build/debug-info"
rm -f "$dist"/grundvik_*_"$arch".deb "$dist"/Grundvik-*-linux-"$machine".tar.gz "$dist"/Grundvik-*-linux-"$machine"-debug.tar.gz
mkdir -p "$dist"
# Every file is dated to the last commit, so that packages built from the same sources are the
# same byte for byte.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}

# dpkg-shlibdeps looks for the libraries of the package's architecture.
(cd "$build" && DEB_HOST_ARCH=$arch cpack --config CPackConfig.cmake -G DEB >/dev/null)
cp "$build/packages/$deb" "$dist/"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$dist/$deb" "$work/deb"

stage=$work/$name
mkdir -p "$stage/licenses"
# Each plug-in's bundle, in a folder named like its folder in the package (lib/vst3 -> vst3/),
# where the tarball's install.sh (written by the build from the same table) looks for it.
plugins=$(cmake -DPLATFORM=Linux -DKIND=plugin -DFIELDS="LINUX_FOLDER;LINUX_NAME" -P "$root/cmake/PluginFormats.cmake")
while IFS='|' read -r folder bundle; do
  mkdir -p "$stage/${folder##*/}"
  cp -a "$work/deb/usr/$folder/$bundle" "$stage/${folder##*/}/"
done <<<"$plugins"
cp -a "$work/deb/usr/bin" "$stage/bin"
mkdir -p "$stage/share"
cp -a "$work/deb/usr/share/applications" "$work/deb/usr/share/icons" "$work/deb/usr/share/man" "$stage/share/"
cp "$build/packaging/tarball/install.sh" "$build/packaging/tarball/uninstall.sh" "$stage/"
cp "$root/LICENSE" "$stage/"
cp "$work/deb/usr/share/doc/grundvik/copyright" "$stage/licenses/THIRD-PARTY-NOTICES"
cp /usr/share/common-licenses/GPL-3 /usr/share/common-licenses/Apache-2.0 "$stage/licenses/"
cp "$build/packaging/tarball/README" "$stage/"

reproducible_tar() {
    tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
        -C "$1" -cf - "$2" | gzip -9n >"$3"
}
reproducible_tar "$work" "$name" "$dist/$name.tar.gz"
reproducible_tar "$build/debug-info" usr "$dist/$name-debug.tar.gz"

(cd "$dist" && sha256sum -- *.deb *.tar.gz >SHA256SUMS)
echo "package: wrote to $dist:"
find "$dist" -type f -printf "  %f (%s bytes)\n" | sort
