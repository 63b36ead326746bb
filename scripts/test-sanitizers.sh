#!/usr/bin/env bash
# Builds the test suites with AddressSanitizer (leak checking included) and
# UndefinedBehaviorSanitizer in build-asan/ and runs them through ctest. The framework is
# instrumented too, so a report points at the real fault wherever it is.
#
# Any report fails the run: UBSan stops at the first finding, ASan at the first memory error,
# LSan at exit if anything leaked. Leaks inside system libraries would go in
# tests/sanitizers/lsan.supp (none are needed today); our code and the framework's are never
# suppressed. The one check switched off is in cmake/Sanitizers.cmake: the framework's FLAC
# reader shifts negative samples left, which only that module is allowed to do.
#
# Environment: GRUNDVIK_JOBS (default 2) parallel compile jobs; GRUNDVIK_ASAN_BUILD_DIR
# (default build-asan) the build folder.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${GRUNDVIK_ASAN_BUILD_DIR:-$root/build-asan}
jobs=${GRUNDVIK_JOBS:-2}

# The same options while building (test discovery runs the test programs) and while testing.
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGRUNDVIK_SANITIZERS=address,undefined \
  -DGRUNDVIK_BUILD_BENCH=OFF \
  -DGRUNDVIK_BUILD_TESTS=ON \
  -DGRUNDVIK_BUILD_TOOLS=ON >/dev/null

# Every suite runs under the sanitizers: the engine, reliability, analyser, host-loading
# (the instrumented VST3 and LV2 bundles loaded into an instrumented host), editor, update and
# Standalone tests. Building everything also proves that every target compiles instrumented.
cmake --build "$build" --parallel "$jobs"

start=$(date +%s)
ctest --test-dir "$build" --output-on-failure --timeout 900
echo "test-sanitizers: every suite passed under address,undefined in $(( $(date +%s) - start )) s" >&2
