#!/usr/bin/env bash
# Runs the four fuzz targets (tests/fuzz) for a given number of seconds each, two at a time:
# the state blob, the update service's answer and cache file, the analyser's audio files and
# the engine under a hostile host. They are built in build-asan/ (scripts/clang-build.sh asan)
# with the address and undefined-behaviour sanitizers.
#
#   scripts/fuzz.sh            30 seconds per target (what CI runs)
#   scripts/fuzz.sh 1200       the long run: 20 minutes per target
#
# Each target starts from its committed seeds (tests/fuzz/corpus/<target>, read only) plus what
# earlier runs on this machine found (build-asan/fuzz/corpus/<target>), with its dictionary
# where it has one. A failing input is kept in build-asan/fuzz/artifacts/<target>/ and the run
# fails; add it to tests/fuzz/corpus/<target>/ once fixed, so that ctest replays it from then on,
# and turn it into an ordinary test case. The closing lines give each target's executions and
# coverage (edges and features, as libFuzzer counts them).
#
# Environment: GRUNDVIK_FUZZ_PARALLEL (default 2) targets at a time; GRUNDVIK_FUZZ_TARGETS
# (default all four) which ones.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/sanitizer-env.sh"

seconds=${1:-30}
parallel=${GRUNDVIK_FUZZ_PARALLEL:-2}
targets=(${GRUNDVIK_FUZZ_TARGETS:-state_blob update_response audio_file engine})

declare -A max_len=([state_blob]=4096 [update_response]=8192 [audio_file]=16384 [engine]=4096)

build=$("$root/scripts/clang-build.sh" asan "${targets[@]/#/fuzz_}")
work="$build/fuzz"

# Leaks are checked per input by libFuzzer itself.
export ASAN_OPTIONS="$ASAN_OPTIONS:detect_stack_use_after_return=0"

run_target() {
  local name=$1
  local corpus="$work/corpus/$name" artifacts="$work/artifacts/$name" log="$work/$name.log"
  local dictionary="$root/tests/fuzz/dict/$name.dict"
  mkdir -p "$corpus" "$artifacts"

  local options=(
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len="${max_len[$name]}"
    -print_final_stats=1 -artifact_prefix="$artifacts/"
  )
  [ -f "$dictionary" ] && options+=(-dict="$dictionary")

  "$build/tests/fuzz/fuzz_$name" "${options[@]}" "$corpus" "$root/tests/fuzz/corpus/$name" >"$log" 2>&1
}

summarise() {
  local name=$1 status=$2 log="$work/$1.log"
  local runs coverage
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  coverage=$(grep -E '^#[0-9]+' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' || echo "cov: ?")

  if [ "$status" -eq 0 ]; then
    echo "fuzz: $name: $runs executions in ${seconds} s, $coverage: no failure"
  else
    echo "fuzz: $name: FAILED (exit $status) after $runs executions; input kept in $work/artifacts/$name/" >&2
    grep -E 'ERROR|invariant broken|runtime error|SUMMARY|Test unit written' "$log" | head -20 >&2
    echo "fuzz: reproduce with $build/tests/fuzz/fuzz_$name <input>; full log: $log" >&2
  fi
}

mkdir -p "$work"
declare -A names=()

# Stopping this script stops the fuzzers it started.
trap 'for pid in "${!names[@]}"; do pkill -P "$pid" 2>/dev/null; kill "$pid" 2>/dev/null; done' EXIT
failed=0
queue=("${targets[@]}")

while [ ${#queue[@]} -gt 0 ] || [ ${#names[@]} -gt 0 ]; do
  while [ ${#queue[@]} -gt 0 ] && [ ${#names[@]} -lt "$parallel" ]; do
    run_target "${queue[0]}" &
    names[$!]=${queue[0]}
    queue=("${queue[@]:1}")
  done

  # Whichever running target finishes first.
  status=0
  wait -n -p finished "${!names[@]}" || status=$?
  summarise "${names[$finished]}" "$status"
  [ "$status" -eq 0 ] || failed=1
  unset "names[$finished]"
done

exit $failed
