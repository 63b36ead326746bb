#!/usr/bin/env bash
# Cross-builds Grundvik for 64-bit ARM Linux (AArch64) in build-arm64/ with Debian's arm64
# cross compiler (cmake/toolchains/aarch64-linux-gnu.cmake) and runs what it built under
# qemu-aarch64, which ctest uses as the cross-compiling emulator.
#
#   scripts/arm64.sh          everything: set up (setup.sh --arm64), build every product, test
#                             and benchmark program, run the whole test suite under emulation
#                             but the soak and the tests on a JACK or PipeWire server (the
#                             analyser's JSON compared with this machine's own build
#                             included), write the arm64 .deb and tarballs to dist/ beside
#                             the amd64 ones (scripts/package.sh arm64) and check them
#   scripts/arm64.sh engine   what CI runs: the band filters' kernels, NEON included, against
#                             the reference on the engine's test cases (band_filter_tests, label
#                             kernels), from the test's own project (tests/engine/kernels) in
#                             build-arm64-kernels/: only the filters and the framework modules
#                             they use, without the framework's helper programs or the
#                             product's arm64 libraries
#
# Without the cross compiler or the emulator (and no way to install them) it says, in one line,
# which Debian package is missing and exits with status 77, so that a test run can go on.
# Environment: GRUNDVIK_JOBS (default 2) parallel compile jobs; GRUNDVIK_ARM64_BUILD_DIR
# (default build-arm64, or build-arm64-kernels) the build folder.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-all}
jobs=${GRUNDVIK_JOBS:-2}
build=${GRUNDVIK_ARM64_BUILD_DIR:-$root/build-arm64}

case "$mode" in
  all|engine) ;;
  *) echo "usage: arm64.sh [all|engine]" >&2; exit 1 ;;
esac

"$root/scripts/setup.sh"
if [ "$mode" = engine ]; then
  "$root/scripts/setup.sh" --arm64-kernels >&2 || true
else
  "$root/scripts/setup.sh" --arm64 >&2 || true
fi

for tool in aarch64-linux-gnu-g++:g++-aarch64-linux-gnu qemu-aarch64:qemu-user; do
  if ! command -v "${tool%%:*}" >/dev/null; then
    echo "arm64: ${tool%%:*} is missing: install Debian's ${tool##*:} (scripts/setup.sh --arm64 as root); skipping the arm64 build and tests" >&2
    exit 77
  fi
done

start=$(date +%s)
options=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_TOOLCHAIN_FILE=$root/cmake/toolchains/aarch64-linux-gnu.cmake")
if [ "$mode" = engine ]; then
  build=${GRUNDVIK_ARM64_BUILD_DIR:-$root/build-arm64-kernels}
  cmake -S "$root/tests/engine/kernels" -B "$build" "${options[@]}" >/dev/null
  cmake --build "$build" --parallel "$jobs"
  ctest --test-dir "$build" --output-on-failure --timeout 900 --no-tests=error --parallel "$jobs" -L kernels
else
  # The analyser of this machine's own build, which the arm64 one must agree with.
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build" --parallel "$jobs" --target grundvik-analyse
  cmake -S "$root" -B "$build" "${options[@]}" "-DGRUNDVIK_REFERENCE_ANALYSER=$root/build/bin/grundvik-analyse" >/dev/null
  cmake --build "$build" --parallel "$jobs"
  # Under emulation each test takes some ten times as long as on the machine itself, and far
  # more where it computes in floating point; the soak's hour of audio is left to ARM hardware.
  # So are the tests that make the app a client of this machine's own JACK or PipeWire server
  # (labels jack, pipewire): a JACK client shares memory and a metadata database with a server
  # of its own build, and an arm64 client of the x86-64 server crashes on them.
  echo "arm64: the soak and the tests on a JACK or PipeWire server are left to ARM hardware (linux.yml)" >&2
  ctest --test-dir "$build" --output-on-failure --timeout 3000 --no-tests=error --parallel "$jobs" \
    -LE 'soak|jack|pipewire'
  "$root/scripts/package.sh" arm64
  "$root/tests/packaging/check_packages.sh" "$root/dist" "$build/tests/host/host_tests" arm64
fi
echo "arm64: $mode done in $(($(date +%s) - start)) s (build folder $build)"
