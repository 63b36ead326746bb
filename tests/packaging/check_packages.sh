#!/usr/bin/env bash
# Checks what scripts/package.sh wrote to dist/, the way a distribution and a user meet it:
#
#  - lintian (Debian's package checker) reports no error and no warning;
#  - desktop-file-validate accepts the desktop entry;
#  - the plug-ins and the Standalone need only libraries every desktop has, export only their
#    entry points, carry no plug-in hosting and no audio file readers, are stripped and name
#    their debug file (which the debug archive holds, with the right checksum);
#  - unpacked from the .deb, lv2info reads the LV2 bundle and the host tests load the VST3
#    and the LV2;
#  - nothing shipped, debug information included, names the checkout or the build folder
#    (the cheap part of the proof that packages rebuild bit for bit in any folder; the whole
#    proof, two full builds, is scripts/check-reproducible.sh);
#  - both programs answer --version with the package's version;
#  - the tarball's install.sh installs into a home folder, everything installed runs, and
#    uninstall.sh leaves the home folder as it found it.
#
#   check_packages.sh DIST_DIR HOST_TESTS_BINARY [ARCH]
#
# ARCH is the Debian architecture of the packages to check, this machine's by default. arm64
# packages (scripts/package.sh arm64) are read with the arm64 binutils, and their programs,
# the host tests given (those of the arm64 build) included, run under qemu-aarch64 with the
# machine's arm64 libraries (multiarch libc6:arm64 and the rest, as a user's system has them); lv2info,
# a program of this machine, cannot load their LV2 bundle, which the host tests load instead.
set -euo pipefail

usage="usage: check_packages.sh DIST_DIR HOST_TESTS_BINARY [amd64|arm64]"
dist=${1:?$usage}
host_tests=${2:?$usage}
arch=${3:-$(dpkg --print-architecture)}
root=$(cd "$(dirname "$0")/../.." && pwd)

case $arch in
    amd64) machine=x86_64 loader=ld-linux-x86-64.so.2 binutils="" run=() ;;
    arm64) machine=aarch64 loader=ld-linux-aarch64.so.1 binutils=aarch64-linux-gnu- run=(qemu-aarch64) ;;
    *) echo "$usage" >&2; exit 1 ;;
esac
[ "$arch" = "$(dpkg --print-architecture)" ] && run=()

failures=0
fail() { echo "check_packages: FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "check_packages: ok: $*"; }

shopt -s nullglob
debs=("$dist"/grundvik_*_"$arch".deb)
tarballs=("$dist"/Grundvik-*-linux-"$machine".tar.gz "$dist"/Grundvik-*-linux-"$machine"-debug.tar.gz)
[ ${#debs[@]} -eq 1 ] || { echo "check_packages: expected one .deb in $dist" >&2; exit 1; }
deb=${debs[0]}
tarball="" debug_tarball=""
for t in "${tarballs[@]}"; do
    case $t in *-debug.tar.gz) debug_tarball=$t ;; *) tarball=$t ;; esac
done
if [ -z "$tarball" ] || [ -z "$debug_tarball" ]; then echo "check_packages: tarballs missing in $dist" >&2; exit 1; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- lintian -------------------------------------------------------------------------------
lintian_output=$(lintian --info --display-level ">=info" "$deb" 2>&1 | grep -v "running with root privileges" || true)
echo "$lintian_output" | sed 's/^/  lintian: /'
if echo "$lintian_output" | grep -qE "^[EW]: "; then
    fail "lintian reports errors or warnings"
else
    pass "lintian: no errors, no warnings"
fi

# --- unpack --------------------------------------------------------------------------------
dpkg-deb -x "$deb" "$work/deb"
mkdir -p "$work/debug"
tar -xzf "$debug_tarball" -C "$work/debug"

if desktop-file-validate "$work"/deb/usr/share/applications/*.desktop; then
    pass "desktop-file-validate"
else
    fail "desktop-file-validate rejects the desktop entry"
fi

# --- the shipped binaries ------------------------------------------------------------------
# The plug-ins, where the table of formats (cmake/PluginFormats.cmake) puts them: each one's
# bundle and shared library in the package, its folder in the tarball and in a user's home, and
# the entry points it alone may export.
standalone=usr/bin/grundvik
analyser=usr/bin/grundvik-analyse

common_libraries="libc.so.6 libm.so.6 libfreetype.so.6 libfontconfig.so.1 $loader"
declare -A allowed_needed=(
    [$standalone]="$common_libraries libasound.so.2"
)
declare -A entry_points=()
plugin_libraries=() plugin_names=() bundle_variables=() tarball_bundles=() installed_libraries=()
plugins=$(cmake -DPLATFORM=Linux -DKIND=plugin -DMACHINE="$machine" \
    -DFIELDS="FORMAT;LINUX_FOLDER;LINUX_NAME;LINUX_LIBRARY;LINUX_USER_FOLDER;ENTRY_POINTS" -P "$root/cmake/PluginFormats.cmake")
while IFS='|' read -r format folder bundle library user_folder exports; do
    so=usr/$folder/$bundle/$library
    plugin_libraries+=("$so")
    plugin_names+=("$format")
    allowed_needed[$so]=$common_libraries
    entry_points[$so]=$exports
    bundle_variables+=("GRUNDVIK_TEST_${format}_BUNDLE=$work/deb/usr/$folder/$bundle")
    tarball_bundles+=("${folder##*/}/$bundle")
    installed_libraries+=("$user_folder/$bundle/$library")
done <<<"$plugins"
[ ${#plugin_libraries[@]} -gt 0 ] || { echo "check_packages: no Linux plug-ins in the table of formats" >&2; exit 1; }
# Plug-in hosting and file readers: none of it is used by what ships.
unwanted_symbols='VST3PluginFormat|LV2PluginFormat|VST3PluginInstance|lv2_host::|PluginDirectoryScanner|FlacAudioFormat|OggVorbisAudioFormat|MP3AudioFormat|WavAudioFormat|AiffAudioFormat|AudioFormatManager|AudioFormatReader|FLAC__|ov_open|vorbis_|mpg123_|lilv_'

highest_glibc="0"
for binary in "${plugin_libraries[@]}" "$standalone" "$analyser"; do
    file=$work/deb/$binary
    needed=$(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
    echo "  $binary: $(stat -c %s "$file") bytes; NEEDED: $needed"

    if [ -n "${allowed_needed[$binary]:-}" ]; then
        for library in $needed; do
            case " ${allowed_needed[$binary]} " in
                *" $library "*) ;;
                *) fail "$binary needs $library" ;;
            esac
        done
    fi

    if [ -n "${entry_points[$binary]:-}" ]; then
        exported=$("${binutils}nm" -D --defined-only "$file" | awk '{ print $NF }' | sort | tr '\n' ' ')
        expected=$(echo "${entry_points[$binary]}" | tr ' ' '\n' | sort | tr '\n' ' ')
        [ "$exported" = "$expected" ] || fail "$binary exports [$exported], expected [$expected]"
    fi

    sections=$(readelf -S --wide "$file")
    if echo "$sections" | grep -qE '\.(symtab|debug_info) '; then
        fail "$binary is not stripped"
    fi
    link=$(readelf --string-dump=.gnu_debuglink "$file" 2>/dev/null | sed -n 's/^ *\[ *0\] *//p')
    debug_file=$work/debug/usr/lib/debug/$(dirname "$binary")/$link
    if [ -z "$link" ] || [ ! -f "$debug_file" ]; then
        fail "$binary has no debug link, or its debug file ($link) is missing"
    else
        # The link ends with the debug file's CRC-32, as gdb checks it.
        if ! python3 - "$file" "$debug_file" "${binutils}objcopy" <<'PY'
import subprocess, sys, zlib
section = subprocess.run([sys.argv[3], "--dump-section", ".gnu_debuglink=/dev/stdout", sys.argv[1], "/dev/null"],
                         capture_output=True, check=True).stdout
crc = int.from_bytes(section[-4:], "little")
sys.exit(0 if crc == zlib.crc32(open(sys.argv[2], "rb").read()) else 1)
PY
        then
            fail "$binary: the debug link's checksum does not match $link"
        fi
        if [ -n "${allowed_needed[$binary]:-}" ]; then
            found=$("${binutils}nm" -C "$debug_file" 2>/dev/null | grep -Eo "$unwanted_symbols" | sort -u | tr '\n' ' ' || true)
            [ -z "$found" ] || fail "$binary contains hosting or file-reading code: $found"
        fi
    fi

    glibc=$("${binutils}objdump" -T "$file" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -1)
    highest_glibc=$(printf '%s\n%s\n' "$highest_glibc" "$glibc" | sort -V | tail -1)
done
echo "  highest glibc symbol version: $highest_glibc"
# Debian 12's own glibc is 2.36: nothing may need a newer one.
if [ "$(printf '%s\n2.36\n' "$highest_glibc" | sort -V | tail -1)" != 2.36 ]; then
    fail "the binaries need glibc $highest_glibc"
fi
pass "shipped binaries: dependencies, exports, contents, stripping and debug links"

# --- no build paths, one version ------------------------------------------------------------
# The build folder is the one holding the host tests' CMakeCache.txt. The debug files'
# sections are compressed, so they are searched decompressed.
build_dir=$(cd "$(dirname "$host_tests")" && pwd)
while [ "$build_dir" != / ] && [ ! -f "$build_dir/CMakeCache.txt" ]; do build_dir=$(dirname "$build_dir"); done
mkdir -p "$work/plain-debug"
while IFS= read -r -d '' debug_file; do
    "${binutils}objcopy" --decompress-debug-sections "$debug_file" "$work/plain-debug/$(basename "$debug_file")"
done < <(find "$work/debug" -name '*.debug' -print0)
path_leaks=$(grep -rlF -e "$root" -e "$build_dir" "$work/deb" "$work/plain-debug" | sed "s|^$work/||" | tr '\n' ' ' || true)
if [ -z "$path_leaks" ]; then
    pass "no shipped file names the checkout ($root) or the build folder ($build_dir)"
else
    fail "these name the checkout or the build folder: $path_leaks"
fi

package_version=$(dpkg-deb -f "$deb" Version)
mkdir -p "$work/version-home"
for program in grundvik grundvik-analyse; do
    answer=$(HOME=$work/version-home timeout 60 env -u DISPLAY "${run[@]}" "$work/deb/usr/bin/$program" --version 2>&1 || true)
    if [ "$answer" = "$program $package_version" ]; then
        pass "$program --version: $answer"
    else
        fail "$program --version says \"$answer\", the package is $package_version"
    fi
done

# --- the unpacked plug-ins in hosts --------------------------------------------------------
if [ ${#run[@]} -ne 0 ]; then
    pass "lv2info skipped: it cannot load $arch bundles (the host tests below load the LV2)"
elif LV2_PATH=$work/deb/usr/lib/lv2 lv2info urn:orvenhal:grundvik >"$work/lv2info.txt" 2>&1 \
   && grep -q "Grundvik" "$work/lv2info.txt"; then
    pass "lv2info reads the unpacked LV2 bundle"
else
    fail "lv2info cannot read the unpacked LV2 bundle: $(tail -5 "$work/lv2info.txt")"
fi

if env "${bundle_variables[@]}" "${run[@]}" "$host_tests" >"$work/host-tests.txt" 2>&1; then
    names=$(printf '%s, ' "${plugin_names[@]}")
    pass "host tests pass with the unpacked ${names%, }: $(grep -o 'PASSED.*' "$work/host-tests.txt")"
else
    cat "$work/host-tests.txt" >&2
    fail "host tests fail with the unpacked bundles"
fi

# --- the tarball: install, run, uninstall --------------------------------------------------
mkdir -p "$work/tar" "$work/home"
tar -xzf "$tarball" -C "$work/tar"
unpacked=$(find "$work/tar" -mindepth 1 -maxdepth 1 -type d)
for file in install.sh uninstall.sh LICENSE licenses/THIRD-PARTY-NOTICES "${tarball_bundles[@]}" bin/grundvik bin/grundvik-analyse; do
    [ -e "$unpacked/$file" ] || fail "the tarball lacks $file"
done
cmp -s "$unpacked/bin/grundvik" "$work/deb/$standalone" || fail "the tarball's Standalone differs from the package's"

before=$(cd "$work/home" && find . | sort)
if HOME=$work/home XDG_DATA_HOME="" PATH=/usr/bin:/bin "$unpacked/install.sh" >"$work/install.txt" 2>&1; then
    for file in "${installed_libraries[@]}" \
                .local/bin/grundvik .local/bin/grundvik-analyse .local/share/applications/com.orvenhal.Grundvik.desktop \
                .local/share/icons/hicolor/256x256/apps/grundvik.png .local/share/man/man1/grundvik-analyse.1.gz; do
        [ -e "$work/home/$file" ] || fail "install.sh did not install $file"
    done
    if "${run[@]}" "$work/home/.local/bin/grundvik-analyse" --quiet "$root/examples/demo-mix.wav" >"$work/analyse.txt" 2>&1; then
        pass "install.sh installs, and the installed analyser runs"
    else
        fail "the installed analyser fails: $(tail -3 "$work/analyse.txt")"
    fi
    HOME=$work/home XDG_DATA_HOME="" "$work/home/.local/share/grundvik/uninstall.sh" >/dev/null \
        || fail "uninstall.sh failed"
    after=$(cd "$work/home" && find . | sort)
    if [ "$before" = "$after" ]; then
        pass "uninstall.sh leaves nothing behind"
    else
        fail "uninstall.sh left: $(diff <(echo "$before") <(echo "$after") | grep '^>' | tr '\n' ' ')"
    fi
else
    fail "install.sh failed: $(cat "$work/install.txt")"
fi

echo "  sizes: $(cd "$dist" && find . -type f -name '*.deb' -o -type f -name '*.tar.gz' | sort | xargs -I{} stat -c '%n %s' {} | tr '\n' ';')"
if [ "$failures" -ne 0 ]; then
    echo "check_packages: $failures check(s) failed" >&2
    exit 1
fi
echo "check_packages: all checks passed"
