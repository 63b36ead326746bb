#!/usr/bin/env bash
# Configures and builds Grundvik (Release) in build/, after setting the machine up.
# Extra arguments are ninja targets (default: everything).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

jobs=${GRUNDVIK_JOBS:-$(nproc)}
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" --parallel "$jobs" ${1:+--target "$@"}
