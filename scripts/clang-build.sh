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

# Line tables are all a sanitizer report needs, and they keep the framework's compile fast. -O1
# is the optimisation the sanitizers' own documentation suggests (reports keep their frames)
# and compiles the framework about a quarter faster than -O2; the suites run a little slower.
common=(
  -G Ninja
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DCMAKE_C_COMPILER=clang-14
  -DCMAKE_CXX_COMPILER=clang++-14
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
  -DGRUNDVIK_BUILD_BENCH=OFF
  -DGRUNDVIK_BUILD_TESTS=ON
  -DGRUNDVIK_BUILD_TOOLS=ON
  # Static image libraries are for the shipped binaries; Debian's archives are not built for
  # the shared objects clang links the instrumented plug-ins as.
  -DGRUNDVIK_STATIC_IMAGE_LIBRARIES=OFF
)

# Nothing these builds make ships, so they link with LLVM's linker where it is installed (the
# set-up installs it): several times faster than the system's on instrumented programs.
if command -v ld.lld >/dev/null; then
  common+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)
fi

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
