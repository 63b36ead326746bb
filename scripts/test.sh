#!/usr/bin/env bash
# Sets up, builds everything and runs the whole test suite through ctest, builds the packages
# and checks them, then runs the sanitizer suite in a separate build folder.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure --timeout 600

"$root/scripts/package.sh"
"$root/tests/packaging/check_packages.sh" "$root/dist" "$root/build/tests/host/host_tests"

if [ -x "$root/scripts/test-sanitizers.sh" ] && [ "${GRUNDVIK_SKIP_SANITIZERS:-0}" != 1 ]; then
  "$root/scripts/test-sanitizers.sh"
fi
