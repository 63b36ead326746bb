#!/usr/bin/env bash
# Builds the test suites with AddressSanitizer (leak checking included) and
# UndefinedBehaviorSanitizer in build-asan/ with clang-14 and runs them through ctest. The same
# build holds the fuzz targets (libFuzzer coverage on every library), whose committed inputs
# ctest replays too (label "fuzz"); scripts/fuzz.sh runs the fuzzers themselves. The framework
# is instrumented as well, so a report points at the real fault wherever it is.
#
# Leaks inside system libraries would go in tests/sanitizers/lsan.supp (none are needed today);
# our code and the framework's are never suppressed. Two checks are switched off, each for one
# module of the framework only (cmake/Sanitizers.cmake): its FLAC reader shifts negative samples
# left, and its bundled LV2 hosting libraries call callbacks through void* parameter types.
#
# Environment: GRUNDVIK_JOBS (default 2) parallel compile jobs; GRUNDVIK_ASAN_BUILD_DIR
# (default build-asan) the build folder.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/sanitizer-env.sh"

# Every suite runs under the sanitizers: the engine, reliability, analyser, host-loading
# (the instrumented VST3 and LV2 bundles loaded into an instrumented host), editor, update,
# concurrency and Standalone tests. Building everything also proves that every target compiles
# instrumented.
build=$("$root/scripts/clang-build.sh" asan)

# Tests labelled "once" run in the Release suite only: what they would bring under the
# sanitizers is already here. The Standalone on JACK and on PipeWire reach the same device code
# as the screen-reader test (a real JACK server, instrumented app) and the device tests; the
# browser renders a page the analyser writes in analyser_html_page; the release checks run no
# compiled code. Together they were about 80 s of the instrumented suite.
start=$(date +%s)
ctest --test-dir "$build" --output-on-failure --timeout 900 --label-exclude once
echo "test-sanitizers: every suite passed under address,undefined in $(( $(date +%s) - start )) s" >&2
