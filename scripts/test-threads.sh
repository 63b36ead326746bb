#!/usr/bin/env bash
# Builds the cross-thread tests with ThreadSanitizer (clang-14, framework instrumented too) in
# build-tsan/ and runs them: ctest labels "threads" (tests/concurrency: audio, message and host
# threads in the processor and the panel, the update check against the editor's lifetime, the
# analyser's parallel batch) and "update" (the update check's thread against a loopback server). Only these test programs are
# built, not the plug-in formats or the benchmarks.
#
# Any race fails the run. tests/sanitizers/tsan.supp may only name the framework's own code,
# each entry with its reason.
#
# Environment: GRUNDVIK_JOBS (default 2) parallel compile jobs; GRUNDVIK_TSAN_BUILD_DIR
# (default build-tsan) the build folder.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/sanitizer-env.sh"

build=$("$root/scripts/clang-build.sh" tsan concurrency_tests update_tests update_without_libcurl_tests)

start=$(date +%s)
ctest --test-dir "$build" -L "threads|update" --output-on-failure --timeout 900
echo "test-threads: every cross-thread test passed under ThreadSanitizer in $(( $(date +%s) - start )) s" >&2
