#!/usr/bin/env bash
# Sets up, builds everything and runs the whole test suite through ctest (the soak's one-hour
# version included), builds the packages and checks them, then runs the sanitizer suites in
# builds of their own: address and undefined behaviour (with the fuzz targets' committed
# inputs), then ThreadSanitizer on the cross-thread tests. GRUNDVIK_SKIP_SANITIZERS=1 skips both.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure --timeout 600

"$root/scripts/package.sh"
"$root/tests/packaging/check_packages.sh" "$root/dist" "$root/build/tests/host/host_tests"

if [ "${GRUNDVIK_SKIP_SANITIZERS:-0}" != 1 ]; then
  "$root/scripts/test-sanitizers.sh"
  "$root/scripts/test-threads.sh"
fi
