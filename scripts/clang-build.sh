#!/usr/bin/env bash
# Configures and builds one of the clang-14 sanitizer builds, for the scripts that run them.
#
#   scripts/clang-build.sh asan [targets...]     build-asan: address and undefined-behaviour
#                                                sanitizers plus libFuzzer coverage, so that one
#                                                build holds the sanitizer suites and the fuzz
#                                                targets (tests/fuzz)
#   scripts/clang-build.sh tsan [targets...]     build-tsan: ThreadSanitizer, the cross-thread
#                                                tests only (no plug-in formats, no benchmarks)
#
# Without targets everything the configuration defines is built. Prints the build folder.
# Environment: GRUNDVIK_JOBS (default 2) parallel compile jobs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/sanitizer-env.sh"
kind=$1
shift
jobs=${GRUNDVIK_JOBS:-2}

# Line tables are all a sanitizer report needs, and they keep the framework's compile fast.
common=(
  -G Ninja
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DCMAKE_C_COMPILER=clang-14
  -DCMAKE_CXX_COMPILER=clang++-14
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG"
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG"
  -DGRUNDVIK_BUILD_BENCH=OFF
  -DGRUNDVIK_BUILD_TESTS=ON
  -DGRUNDVIK_BUILD_TOOLS=ON
  # Static image libraries are for the shipped binaries; Debian's archives are not built for
  # the shared objects clang links the instrumented plug-ins as.
  -DGRUNDVIK_STATIC_IMAGE_LIBRARIES=OFF
)

case "$kind" in
  asan)
    build=${GRUNDVIK_ASAN_BUILD_DIR:-$root/build-asan}
    options=(-DGRUNDVIK_SANITIZERS=address,undefined -DGRUNDVIK_FUZZING=ON)
    ;;
  tsan)
    build=${GRUNDVIK_TSAN_BUILD_DIR:-$root/build-tsan}
    options=(-DGRUNDVIK_SANITIZERS=thread "-DGRUNDVIK_TEST_AREAS=update;concurrency")
    ;;
  *)
    echo "usage: clang-build.sh asan|tsan [targets...]" >&2
    exit 1
    ;;
esac

cmake -S "$root" -B "$build" "${common[@]}" "${options[@]}" >/dev/null
cmake --build "$build" --parallel "$jobs" ${1:+--target "$@"} >&2
echo "$build"
