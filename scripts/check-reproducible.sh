#!/usr/bin/env bash
# Proves that the packages rebuild bit for bit: clones the current commit twice, at two paths of
# different lengths and depths, builds the packages in each from nothing (scripts/package.sh)
# and compares the checksums of everything written to dist/. The second build differs in what
# else a rebuilder's machine may differ in as well: it runs later, without the compiler cache
# (the first fills an empty cache of its own, so neither reuses objects compiled elsewhere),
# from a checkout made under another umask, built under that umask, in another time zone and
# locale. Where bytes differ, diffoscope says where.
#
#   scripts/check-reproducible.sh [WORK_DIR]
#
# Two cold Release builds, about twice the time of scripts/package.sh on a fresh clone: CI
# checks only the cheap part (no shipped file names the build folder,
# tests/packaging/check_packages.sh). Only committed changes are built. Exit status 0 when
# both builds give the same bytes. WORK_DIR (default: a new folder under /tmp) is removed
# afterwards unless something differs or GRUNDVIK_KEEP_WORK=1.
#
# GRUNDVIK_FIRST_BUILD_CCACHE_DIR=<the machine's compiler cache> makes it about half as long:
# the first build then takes whatever objects other checkouts left in the cache, and the second,
# built from nothing, must still give the same bytes.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$root" rev-parse HEAD)
work=${1:-$(mktemp -d /tmp/grundvik-reproducible.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)

if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "check-reproducible: uncommitted changes are not built; checking commit $commit" >&2
fi

checkouts=("$work/one/grundvik" "$work/the-second-build/somewhere/deeper/Grundvik-checkout")

prepare() {
    local checkout=$1
    rm -rf "$checkout"
    git clone --quiet --no-local --no-checkout "$root" "$checkout"
    git -C "$checkout" checkout --quiet --detach "$commit"
    # The framework tree is git-ignored: linked from this checkout when it has one (builds
    # never write into it), otherwise scripts/setup.sh fetches it.
    if [ -f "$root/.deps/juce-8.0.6+ds/.grundvik-unpacked" ]; then
        mkdir -p "$checkout/.deps"
        cp -al "$root/.deps/juce-8.0.6+ds" "$checkout/.deps/"
    fi
}

# build NUMBER UMASK VARIABLE=VALUE...: packages one checkout, prints its duration in seconds.
build() {
    local number=$1 mask=$2
    shift 2
    local checkout=${checkouts[$((number - 1))]} log=$work/build-$number.log started=$SECONDS
    echo "check-reproducible: build $number in $checkout ($*, umask $mask)" >&2
    if ! (umask "$mask" && env "$@" GRUNDVIK_JOBS="${GRUNDVIK_JOBS:-2}" bash "$checkout/scripts/package.sh") >"$log" 2>&1; then
        tail -30 "$log" >&2
        echo "check-reproducible: build $number failed (log: $log)" >&2
        exit 1
    fi
    echo $((SECONDS - started))
}

(umask 022 && prepare "${checkouts[0]}")
(umask 002 && prepare "${checkouts[1]}")
if [ -n "${GRUNDVIK_FIRST_BUILD_CCACHE_DIR:-}" ]; then
    # The cache hashes the locale variables, so the first build keeps the caller's to find the
    # objects other builds left there.
    first_seconds=$(build 1 022 CCACHE_DIR="$GRUNDVIK_FIRST_BUILD_CCACHE_DIR" TZ=UTC)
else
    mkdir -p "$work/ccache"
    first_seconds=$(build 1 022 CCACHE_DIR="$work/ccache" TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8)
fi
second_seconds=$(build 2 002 CCACHE_DISABLE=1 TZ=Pacific/Auckland LC_ALL=C LANG=C)

sums() { (cd "$1/dist" && find . -type f -printf '%P\n' | LC_ALL=C sort | xargs -d '\n' sha256sum); }
sums "${checkouts[0]}" >"$work/sums-1"
sums "${checkouts[1]}" >"$work/sums-2"

echo "check-reproducible: commit $commit"
echo "build 1 (${checkouts[0]}, ${first_seconds} s):"
sed 's/^/  /' "$work/sums-1"
echo "build 2 (${checkouts[1]}, ${second_seconds} s):"
sed 's/^/  /' "$work/sums-2"

if cmp -s "$work/sums-1" "$work/sums-2"; then
    echo "check-reproducible: identical"
    [ "${GRUNDVIK_KEEP_WORK:-0}" = 1 ] || rm -rf "$work"
    exit 0
fi

echo "check-reproducible: the builds differ" >&2
if ! command -v diffoscope >/dev/null; then
    echo "check-reproducible: installing diffoscope-minimal to show where" >&2
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends diffoscope-minimal >/dev/null
fi
while read -r sum name; do
    if ! grep -qxF "$sum  $name" "$work/sums-2"; then
        report=$work/diffoscope-$(basename "$name").txt
        diffoscope --text "$report" "${checkouts[0]}/dist/$name" "${checkouts[1]}/dist/$name" >/dev/null 2>&1 || true
        echo "  $name: $report" >&2
        head -40 "$report" | sed 's/^/    /' >&2
    fi
done <"$work/sums-1"
exit 1
