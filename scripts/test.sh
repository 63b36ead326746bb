#!/usr/bin/env bash
# Sets up, builds everything and runs the whole test suite through ctest (the soak's one-hour
# version included), builds the packages and checks them, runs the band filters' kernels for
# arm64 under emulation (scripts/arm64.sh engine), then runs the sanitizer suites in
# builds of their own: address and undefined behaviour (with the fuzz targets' committed
# inputs), then ThreadSanitizer on the cross-thread tests. GRUNDVIK_SKIP_SANITIZERS=1 skips both.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure --timeout 600

"$root/scripts/package.sh"
"$root/tests/packaging/check_packages.sh" "$root/dist" "$root/build/tests/host/host_tests"

# The band filters' kernels cross-built for arm64 and run under qemu-aarch64 on the engine's
# test cases (NEON against the reference). Where the cross compiler or the emulator is missing,
# one line names the Debian package and the run goes on (77). GRUNDVIK_SKIP_ARM64=1 skips it;
# scripts/arm64.sh alone builds, tests and packages the whole product for arm64. On an arm64
# machine the native suite above has already run the NEON kernel.
if [ "${GRUNDVIK_SKIP_ARM64:-0}" != 1 ] && [ "$(uname -m)" != aarch64 ]; then
  "$root/scripts/arm64.sh" engine || [ $? -eq 77 ]
fi

if [ "${GRUNDVIK_SKIP_SANITIZERS:-0}" != 1 ]; then
  "$root/scripts/test-sanitizers.sh"
  "$root/scripts/test-threads.sh"
fi
